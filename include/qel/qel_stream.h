/* qel_stream.h -- part of qel.h: streams (interface 33 with its serialisation facet 32 and
 * native-handle facet 40), mapped views (interface 34) and the compression streams.
 * Include qel.h, not this file.
 *
 * 64-bit values passed by value take two words, low word first; booleans are passed as one
 * word and returned as one byte. */
#ifndef QEL_QEL_STREAM_H
#define QEL_QEL_STREAM_H

/* Seek origins. */
#define QEL_SEEK_BEGIN 0u
#define QEL_SEEK_CURRENT 1u
#define QEL_SEEK_END 2u

typedef struct QelStream QelStream;

/* Interface 33 (maximum version 1): random-access stream. Read and ReadAt answer 0 when all n
 * bytes came, 0x6001018B with a partial count, 0xE001018B with none (or when a short read has
 * no count pointer). */
typedef struct QelStreamTable {
  QEL_CAST_SLOT(QelStream);                                                       /* 0 */
  void (*Destroy)(QelStream* self, const ObjectAllocator* allocator);             /* 1 */
  Result (*Read)(QelStream* self, void* buffer, uint32_t n, uint32_t* count);      /* 2 */
  Result (*Write)(QelStream* self, const void* buffer, uint32_t n, uint32_t* count); /* 3 */
  Result (*GetPosition)(QelStream* self, uint64_t* position);                     /* 4 */
  Result (*Seek)(QelStream* self, int64_t offset, uint32_t origin);               /* 5 */
  Result (*GetSize)(QelStream* self, uint64_t* size);                             /* 6 */
  Result (*SetSize)(QelStream* self, uint64_t size);                              /* 7 */
  Result (*ReadAt)(QelStream* self, uint64_t offset, void* buffer, uint32_t n,
                   uint32_t* count); /* 8 */
  Result (*WriteAt)(QelStream* self, uint64_t offset, const void* buffer, uint32_t n,
                    uint32_t* count); /* 9 */
  Result (*MapView)(QelStream* self, uint64_t offset, uint32_t length,
                    const ObjectReceiver* receiver, uint32_t readOnly); /* 10 */
  void (*Destructor)(QelStream* self, uint32_t flags);                  /* 11, not for hosts */
  Result (*Close)(QelStream* self);                                     /* 12 */
  uint8_t (*IsOpen)(QelStream* self);                                   /* 13 */
  uint8_t (*IsAsynchronous)(QelStream* self);                           /* 14 */
  uint8_t (*CanRead)(QelStream* self);                                  /* 15 */
  uint8_t (*CanWrite)(QelStream* self);                                 /* 16 */
} QelStreamTable;
struct QelStream {
  const QelStreamTable* table;
};
QEL_SIZE_IS(QelStreamTable, 17 * 4);
QEL_OFFSET_IS(QelStreamTable, MapView, 40);
QEL_OFFSET_IS(QelStreamTable, CanWrite, 64);

/* Interface 32 (maximum version 1): saving a stream into another stream and loading it back.
 * `transfer` is the handle-transfer object (interface 39) or null where no handles move. */
typedef struct QelStreamSerialization QelStreamSerialization;
typedef struct QelStreamSerializationTable {
  QEL_CAST_SLOT(QelStreamSerialization);                                          /* 0 */
  uint8_t (*CanSave)(QelStreamSerialization* self, uint32_t argument);            /* 1 */
  Result (*Save)(QelStreamSerialization* self, QelStream* target, void* transfer); /* 2 */
  Result (*Load)(QelStreamSerialization* self, QelStream* source, void* transfer); /* 3 */
} QelStreamSerializationTable;
struct QelStreamSerialization {
  const QelStreamSerializationTable* table;
};

/* Interface 34 (maximum version 1): a mapped view, delivered by MapView. The requested offset's
 * data is at `base + (offset - viewStart)`; Destroy releases the view (flushing a writable
 * one first). */
typedef struct QelMappedView QelMappedView;
typedef struct QelMappedViewTable {
  QEL_CAST_SLOT(QelMappedView);               /* 0 */
  Result (*Flush)(QelMappedView* self);       /* 1 */
  Result (*Destroy)(QelMappedView* self);     /* 2 */
  void (*Destructor)(QelMappedView* self);    /* not for hosts */
} QelMappedViewTable;
/* The view's record as hosts may read it. Its 64-bit fields are 8-byte aligned, as the
 * platform the interface was made for lays them out (plain GCC i386 would use 4). */
struct QelMappedView {
  const QelMappedViewTable* table;
  uint8_t* base;            /* the view's first byte (the view start) */
  QelUInt64A8 requestedOffset;
  uint32_t usableLength;    /* bytes usable from the requested offset */
  QelUInt64A8 viewStart;    /* offset of `base` in the stream */
  uint32_t viewSize;
  uint8_t reachesEnd;
  uint8_t readOnly;
  void* owner;
};
QEL_OFFSET_IS(QelMappedView, base, 4);
QEL_OFFSET_IS(QelMappedView, requestedOffset, 8);
QEL_OFFSET_IS(QelMappedView, usableLength, 16);
QEL_OFFSET_IS(QelMappedView, viewStart, 24);
QEL_OFFSET_IS(QelMappedView, viewSize, 32);
QEL_OFFSET_IS(QelMappedView, reachesEnd, 36);
QEL_OFFSET_IS(QelMappedView, readOnly, 37);
QEL_OFFSET_IS(QelMappedView, owner, 40);

/* Interface 40 (maximum version 1): the native handle of a file stream. */
typedef struct QelNativeHandle QelNativeHandle;
typedef struct QelNativeHandleTable {
  QEL_CAST_SLOT(QelNativeHandle);                               /* 0 */
  Result (*GetHandle)(QelNativeHandle* self, uint64_t* handle); /* 1 */
  Result (*Slot2)(QelNativeHandle* self);                       /* 2: not supported */
} QelNativeHandleTable;

/* The compression streams' own table (interface 33 of DeflateStream and Bzip2Stream). */
typedef struct QelCompressionStream QelCompressionStream;
typedef struct QelCompressionStreamTable {
  QEL_CAST_SLOT(QelCompressionStream);                                                 /* 0 */
  void (*Destroy)(QelCompressionStream* self, const ObjectAllocator* allocator);       /* 1 */
  Result (*Read)(QelCompressionStream* self, void* buffer, uint32_t n, uint32_t* count); /* 2 */
  Result (*Write)(QelCompressionStream* self, const void* buffer, uint32_t n,
                  uint32_t* count);                               /* 3 */
  void (*Destructor)(QelCompressionStream* self, uint32_t flags); /* 4, not for hosts */
  Result (*Close)(QelCompressionStream* self);                    /* 5 */
} QelCompressionStreamTable;
struct QelCompressionStream {
  const QelCompressionStreamTable* table;
};

#endif /* QEL_QEL_STREAM_H */
