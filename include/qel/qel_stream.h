/* qel_stream.h -- part of qel.h: streams (interfaces 32, 33, 34, 40) and compression streams.
 * Include qel.h, not this file. */
#ifndef QEL_QEL_STREAM_H
#define QEL_QEL_STREAM_H

#endif /* QEL_QEL_STREAM_H */
