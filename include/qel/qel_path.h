/* qel_path.h -- part of qel.h: path text rules and conversions (interface 6 slots 28-47; interface 3 path slots).
 * Include qel.h, not this file. */
#ifndef QEL_QEL_PATH_H
#define QEL_QEL_PATH_H

#endif /* QEL_QEL_PATH_H */
