/* qel_crypto.h -- part of qel.h: digests, RSA keys and the Blowfish cipher (interfaces 10, 11, 12).
 * Include qel.h, not this file. */
#ifndef QEL_QEL_CRYPTO_H
#define QEL_QEL_CRYPTO_H

#endif /* QEL_QEL_CRYPTO_H */
