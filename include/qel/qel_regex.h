/* qel_regex.h -- part of qel.h: regular expressions (interfaces 13 and 14).
 * Include qel.h, not this file.
 *
 * Regex8 (13) works on 8-bit code units, Regex16 (14) on UTF-16 code units, each unit one
 * character (no UTF decoding, no Unicode properties). Created by root slots 11 and 10 on the
 * library heap: Destroy with an allocator whose table is null. Both tables have the same
 * slots. Patterns and subjects are views passed as two words (pointer, length in units). */
#ifndef QEL_QEL_REGEX_H
#define QEL_QEL_REGEX_H

/* Compile option bits. */
#define QEL_REGEX_WHOLE_SUBJECT 1u    /* the pattern must match the entire subject */
#define QEL_REGEX_CASE_INSENSITIVE 2u

/* One match record per group, group 0 (the whole match) first; the caller's array holds
 * capture count + 1 of them. Match writes matched = 0 into every record it does not fill. */
typedef struct QelRegexMatch8 {
  uint8_t matched;
  uint8_t reserved[3];
  const char* start;
  const char* end; /* one past the last unit */
} QelRegexMatch8;
QEL_SIZE_IS(QelRegexMatch8, 12);
QEL_OFFSET_IS(QelRegexMatch8, start, 4);
QEL_OFFSET_IS(QelRegexMatch8, end, 8);

typedef struct QelRegexMatch16 {
  uint8_t matched;
  uint8_t reserved[3];
  const QelChar16* start;
  const QelChar16* end;
} QelRegexMatch16;
QEL_SIZE_IS(QelRegexMatch16, 12);
QEL_OFFSET_IS(QelRegexMatch16, start, 4);
QEL_OFFSET_IS(QelRegexMatch16, end, 8);

enum QelRegexSlot {
  QEL_REGEX_SLOT_DESTROY = 1,
  QEL_REGEX_SLOT_COMPILE = 2,
  QEL_REGEX_SLOT_MATCH = 3,
  QEL_REGEX_SLOT_GET_CAPTURE_COUNT = 4
};
#define QEL_REGEX8_MAX_VERSION 1u
#define QEL_REGEX16_MAX_VERSION 1u

/* ---------------------------------------------------------------- Regex8, interface 13 */
typedef struct QelRegex8 QelRegex8;
typedef void (*QelRegex8DestroyFn)(QelRegex8* self, const ObjectAllocator* allocator);
/* Replaces the pattern. 0xE0010045 when it does not compile or is refused (a zero unit, \p,
 * \P, \X, a leading (*UCP)); 0xE0010057 for a compiled block of the wrong kind; after a
 * failure the object has no pattern. */
typedef Result (*QelRegex8CompileFn)(QelRegex8* self, const char* pattern,
                                     uint32_t patternLength, uint32_t options);
/* 0 whether or not the pattern matched (records[0].matched tells); 0xE0010057 without a
 * pattern, on a matching error, or when the match hit its resource limits. */
typedef Result (*QelRegex8MatchFn)(QelRegex8* self, const char* subject, uint32_t subjectLength,
                                   QelRegexMatch8* records);
typedef uint32_t (*QelRegex8GetCaptureCountFn)(QelRegex8* self);
typedef struct QelRegex8Table {
  QEL_CAST_SLOT(QelRegex8);                    /* 0 */
  QelRegex8DestroyFn Destroy;                  /* 1 */
  QelRegex8CompileFn Compile;                  /* 2 */
  QelRegex8MatchFn Match;                      /* 3 */
  QelRegex8GetCaptureCountFn GetCaptureCount;  /* 4 */
} QelRegex8Table;
struct QelRegex8 {
  const QelRegex8Table* table;
};
QEL_SIZE_IS(QelRegex8Table, 5 * 4);
QEL_OFFSET_IS(QelRegex8Table, Match, QEL_REGEX_SLOT_MATCH * 4);

/* ---------------------------------------------------------------- Regex16, interface 14 */
typedef struct QelRegex16 QelRegex16;
typedef void (*QelRegex16DestroyFn)(QelRegex16* self, const ObjectAllocator* allocator);
typedef Result (*QelRegex16CompileFn)(QelRegex16* self, const QelChar16* pattern,
                                      uint32_t patternLength, uint32_t options);
typedef Result (*QelRegex16MatchFn)(QelRegex16* self, const QelChar16* subject,
                                    uint32_t subjectLength, QelRegexMatch16* records);
typedef uint32_t (*QelRegex16GetCaptureCountFn)(QelRegex16* self);
typedef struct QelRegex16Table {
  QEL_CAST_SLOT(QelRegex16);                    /* 0 */
  QelRegex16DestroyFn Destroy;                  /* 1 */
  QelRegex16CompileFn Compile;                  /* 2 */
  QelRegex16MatchFn Match;                      /* 3 */
  QelRegex16GetCaptureCountFn GetCaptureCount;  /* 4 */
} QelRegex16Table;
struct QelRegex16 {
  const QelRegex16Table* table;
};
QEL_SIZE_IS(QelRegex16Table, 5 * 4);
QEL_OFFSET_IS(QelRegex16Table, Match, QEL_REGEX_SLOT_MATCH * 4);

#endif /* QEL_QEL_REGEX_H */
