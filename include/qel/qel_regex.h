/* qel_regex.h -- part of qel.h: regular expressions (interfaces 13 and 14).
 * Include qel.h, not this file. */
#ifndef QEL_QEL_REGEX_H
#define QEL_QEL_REGEX_H

#endif /* QEL_QEL_REGEX_H */
