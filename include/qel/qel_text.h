/* qel_text.h -- part of qel.h: character-set conversion, case mapping and wildcard matching (interface 6 slots 1-6, 23-27).
 * Include qel.h, not this file. */
#ifndef QEL_QEL_TEXT_H
#define QEL_QEL_TEXT_H

#endif /* QEL_QEL_TEXT_H */
