/* qel_format.h -- part of qel.h: the formatting engine and number parsers (interface 6 slots 7-22).
 * Include qel.h, not this file. */
#ifndef QEL_QEL_FORMAT_H
#define QEL_QEL_FORMAT_H

#endif /* QEL_QEL_FORMAT_H */
