/* A minimal assertion harness for the C tests of the binary interface: each CHECK counts,
 * failures print where and what, and the program ends with a "N passed, N failed" line. */
#ifndef QEL_ABI_CHECK_H
#define QEL_ABI_CHECK_H

#include <stdint.h>
#include <stdio.h>

/* Tallies shared by every CHECK and CHECK_EQ_HEX in one test program; each program including this
   header has its own pair. */
static int gChecksPassed;
static int gChecksFailed;

/* The do-while wrapper makes the macro a single statement, safe after an unbraced if; #cond prints
   the failing expression as written. */
#define CHECK(cond)                                                  \
  do {                                                               \
    if (cond) {                                                      \
      ++gChecksPassed;                                               \
    } else {                                                         \
      ++gChecksFailed;                                               \
      fprintf(stderr, "%s:%d: CHECK failed: %s\n", __FILE__, __LINE__, #cond); \
    }                                                                \
  } while (0)

/* Both sides are cut to 32 bits before comparing, so a Result matches its unsigned constant
   whatever their C types, and each argument is evaluated once. */
#define CHECK_EQ_HEX(actual, expected)                                                    \
  do {                                                                                    \
    unsigned long long a_ = (uint32_t)(actual), e_ = (uint32_t)(expected); \
    if (a_ == e_) {                                                                       \
      ++gChecksPassed;                                                                    \
    } else {                                                                              \
      ++gChecksFailed;                                                                    \
      fprintf(stderr, "%s:%d: %s is 0x%llX, expected 0x%llX\n", __FILE__, __LINE__, #actual, a_, \
              e_);                                                                        \
    }                                                                                     \
  } while (0)

/* Its return value serves as the exit status: 0 when no check failed, 1 otherwise. */
static int CheckSummary(const char* suite) {
  printf("%s: %d passed, %d failed\n", suite, gChecksPassed, gChecksFailed);
  return gChecksFailed == 0 ? 0 : 1;
}

#endif
