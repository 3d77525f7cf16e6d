/* qel.h -- the binary interface of libqel.so for host programs, in C.
 *
 * Everything a host needs: result codes, the records that cross the boundary, the exported
 * entry points and every interface table with its slots in order. The library is 32-bit x86:
 * every field below is 32 bits unless its type says otherwise, every operation is a cdecl
 * function taking the object (the address of its table pointer) first, and the assertions at
 * the end of each section pin sizes and offsets so a layout slip fails the build.
 *
 * Conventions fixed for the whole library:
 *  - A view {pointer, length} passed as an argument is two 32-bit words, pointer first.
 *  - An "8-bit boolean" is one byte holding 0 or 1.
 *  - Slots are numbered from Cast = 0; a counted interface has destructor, AddRef and Release
 *    before Cast, a destructible one only the destructor. Hosts never call destructors.
 */
#ifndef QEL_QEL_H
#define QEL_QEL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__cplusplus)
#define QEL_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
typedef char16_t QelChar16;
#else
#define QEL_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
typedef uint16_t QelChar16;
#endif

/* A 64-bit field of a record that the interface lays out on an 8-byte boundary. */
typedef uint64_t QelUInt64A8 __attribute__((aligned(8)));

#define QEL_OFFSET_IS(type, field, off) \
  QEL_STATIC_ASSERT(__builtin_offsetof(type, field) == (off), #type "." #field " offset")
#define QEL_SIZE_IS(type, size) QEL_STATIC_ASSERT(sizeof(type) == (size), "size of " #type)

/* ---------------------------------------------------------------- result codes
 * Negative means failure. Own codes: 0xE001xxxx errors, 0xA001xxxx warnings (negative too),
 * 0x6001xxxx successes with a remark. Codes made from operating-system errors carry other
 * facilities; a host may rely only on the sign of a code it does not know. */
typedef int32_t Result;

#define QEL_RESULT(name, value, meaning) name = (int32_t)(value##u),
enum QelResultCode {
#include "qel_results.inc"
  QEL_RESULT_LIST_END_ = 0
};
#undef QEL_RESULT

#define QEL_FAILED(r) ((Result)(r) < 0)
#define QEL_SUCCEEDED(r) ((Result)(r) >= 0)

/* ---------------------------------------------------------------- class identifiers
 * Sixteen bytes passed by value to GetQelObject. */
typedef struct QelClassId {
  uint32_t words[4];
} QelClassId;
QEL_SIZE_IS(QelClassId, 16);

/* {00BB1B89-DC97-9F41-9671-A2123337DE83}: accepted when all sixteen bytes match. */
#define QEL_CLASS_ID_EXACT \
  { { 0x00BB1B89u, 0x9F41DC97u, 0x12A27196u, 0x83DE3733u } }
/* {B4DE55B8-71E9-7745-9046-9991vvvvvvvv}: the first twelve bytes match and the last four,
 * read as a big-endian number, are at most 10. */
#define QEL_CLASS_ID_VERSIONED_PREFIX0 0xB4DE55B8u
#define QEL_CLASS_ID_VERSIONED_PREFIX1 0x774571E9u
#define QEL_CLASS_ID_VERSIONED_PREFIX2 0x91994690u
#define QEL_CLASS_ID_MAX_VERSION 10u

/* ---------------------------------------------------------------- receivers and allocators */
typedef struct AllocatorTable {
  uint32_t version; /* not read by the library; hosts set 1 */
  void (*Free)(void* memory, void* context);
  Result (*Allocate)(void** memory, uint32_t size, void* context);
} AllocatorTable;
QEL_SIZE_IS(AllocatorTable, 12);
QEL_OFFSET_IS(AllocatorTable, Free, 4);
QEL_OFFSET_IS(AllocatorTable, Allocate, 8);

/* A null table means the library's non-throwing operator new and operator delete. */
typedef struct ObjectAllocator {
  const AllocatorTable* table;
  void* context;
} ObjectAllocator;
QEL_SIZE_IS(ObjectAllocator, 8);

typedef struct ReceiverTable {
  uint32_t version; /* the library's own tables hold 1; host tables are not read */
  /* Takes over `object` when it returns a non-negative code; on failure the creator destroys
   * the object and returns this code. */
  Result (*Deliver)(void* object, void* context);
} ReceiverTable;
QEL_SIZE_IS(ReceiverTable, 8);

typedef struct ObjectReceiver {
  const ReceiverTable* table;
  void* context;
  uint32_t version; /* interface version wanted for the delivered object */
  ObjectAllocator allocator;
} ObjectReceiver;
QEL_SIZE_IS(ObjectReceiver, 20);
QEL_OFFSET_IS(ObjectReceiver, table, 0);
QEL_OFFSET_IS(ObjectReceiver, context, 4);
QEL_OFFSET_IS(ObjectReceiver, version, 8);
QEL_OFFSET_IS(ObjectReceiver, allocator.table, 12);
QEL_OFFSET_IS(ObjectReceiver, allocator.context, 16);

/* ---------------------------------------------------------------- output strings
 * The caller-supplied growable output of every operation that returns text or bytes.
 * Resize(pair, n, context) must leave `characters` addressing at least n writable elements and
 * set `length` to n, keeping existing elements; Reserve is only a hint. The fifth table entry
 * exists only when `version` is above 1: Hint(exact, context) returns a working length (exact
 * flag 0: use it as working size and shrink afterwards). Elements are 8 or 16 bits, as the
 * operation states. */
typedef struct QelStringPair {
  void* characters;
  uint32_t length;
} QelStringPair;

typedef struct QelMutableStringTable {
  uint32_t version;
  Result (*Resize)(QelStringPair* pair, uint32_t newLength, void* context);
  Result (*Reserve)(QelStringPair* pair, uint32_t capacity, void* context);
  void* reserved;
  uint32_t (*Hint)(uint8_t* exactFlag, void* context); /* only when version > 1 */
} QelMutableStringTable;
QEL_SIZE_IS(QelMutableStringTable, 20);
QEL_OFFSET_IS(QelMutableStringTable, Resize, 4);
QEL_OFFSET_IS(QelMutableStringTable, Reserve, 8);
QEL_OFFSET_IS(QelMutableStringTable, Hint, 16);

typedef struct QelMutableStringRefBase2 {
  const QelMutableStringTable* table;
  void* context;
  void* characters;
  uint32_t length;
} QelMutableStringRefBase2;
QEL_SIZE_IS(QelMutableStringRefBase2, 16);
QEL_OFFSET_IS(QelMutableStringRefBase2, characters, 8);
QEL_OFFSET_IS(QelMutableStringRefBase2, length, 12);

/* A view result filled by an operation: {pointer into the input, length}; empty is {0, 0}. */
typedef struct QelViewResult {
  const QelChar16* pointer;
  uint32_t length;
} QelViewResult;
QEL_SIZE_IS(QelViewResult, 8);

/* ---------------------------------------------------------------- interface ids */
enum QelInterfaceId {
  QEL_IID_ROOT = 1,
  QEL_IID_COMPRESSION_SERVICES = 2,
  QEL_IID_FILE_SYSTEM_SERVICES = 3,
  QEL_IID_DIRECTORY_ENUMERATOR = 4,
  QEL_IID_DIRECTORY_ENTRY = 5,
  QEL_IID_STRING_SERVICES = 6,
  QEL_IID_XML_WRITER = 7,
  QEL_IID_BLOWFISH_CIPHER = 10,
  QEL_IID_RSA_PUBLIC_KEY = 11,
  QEL_IID_RSA_PRIVATE_KEY = 12,
  QEL_IID_REGEX8 = 13,
  QEL_IID_REGEX16 = 14,
  QEL_IID_WAITABLE = 19,
  QEL_IID_ZIP_APPENDER = 25,
  QEL_IID_REGISTRY_CHANGE_NOTIFICATION = 31,
  QEL_IID_STREAM_SERIALIZATION = 32,
  QEL_IID_STREAM = 33,
  QEL_IID_MAPPED_VIEW = 34,
  QEL_IID_CONTINUATION = 36,
  QEL_IID_EVENT_LOOP = 37,
  QEL_IID_SERIALIZATION_CALLBACK = 39,
  QEL_IID_NATIVE_HANDLE = 40,
  QEL_IID_EXECUTOR = 44,
  QEL_IID_JOB = 46,
  QEL_IID_REGISTRY_KEY = 54,
  QEL_IID_REGISTRY_HIVE = 55,
  QEL_IID_REGISTRY_NOTIFY_SOURCE = 56
};

/* Every table's Cast: returns the requested interface when the object implements `id` at a
 * maximum version >= `version`, else null; writes that maximum (0 for an unknown id) to
 * *maxVersion when it is not null. Adds no reference. */
#define QEL_CAST_SLOT(Self) void* (*Cast)(Self * self, uint32_t id, uint32_t version, uint32_t* maxVersion)

/* ---------------------------------------------------------------- root object, interface 1 */
typedef struct QelRootObject QelRootObject;
typedef struct QelRootObjectTable {
  void (*Destructor)(QelRootObject* self); /* never called by hosts */
  uint32_t (*AddRef)(QelRootObject* self);  /* always 2 */
  uint32_t (*Release)(QelRootObject* self); /* 1 while references remain, 0 when retired */
  QEL_CAST_SLOT(QelRootObject);                                                      /* 0 */
  Result (*GetCompressionServices)(QelRootObject* self, const ObjectReceiver* receiver); /* 1 */
  Result (*GetFileSystemServices)(QelRootObject* self, const ObjectReceiver* receiver);  /* 2 */
  Result (*GetStringServices)(QelRootObject* self, const ObjectReceiver* receiver);      /* 3 */
  Result (*CreateXmlWriter)(QelRootObject* self, const ObjectReceiver* receiver,
                            void* outputStream); /* 4 */
  Result (*CreateBlowfishEncryptor)(QelRootObject* self, const ObjectReceiver* receiver,
                                    const uint8_t* key, uint32_t keyLength); /* 5 */
  Result (*CreateBlowfishDecryptor)(QelRootObject* self, const ObjectReceiver* receiver,
                                    const uint8_t* key, uint32_t keyLength); /* 6 */
  Result (*CreateRsaPublicKeyFromBytes)(QelRootObject* self, const ObjectReceiver* receiver,
                                        const uint8_t* exponent, uint32_t exponentLength,
                                        const uint8_t* modulus, uint32_t modulusLength); /* 7 */
  Result (*CreateRsaPublicKey)(QelRootObject* self, const ObjectReceiver* receiver,
                               uint32_t exponent, const uint8_t* modulus,
                               uint32_t modulusLength); /* 8 */
  Result (*CreateRsaPrivateKey)(QelRootObject* self, const ObjectReceiver* receiver,
                                const uint8_t* privateExponent, uint32_t privateExponentLength,
                                const uint8_t* modulus, uint32_t modulusLength); /* 9 */
  Result (*CreateRegex16)(QelRootObject* self, const ObjectReceiver* receiver,
                          const QelChar16* pattern, uint32_t patternLength,
                          uint32_t options); /* 10 */
  Result (*CreateRegex8)(QelRootObject* self, const ObjectReceiver* receiver,
                         const char* pattern, uint32_t patternLength, uint32_t options); /* 11 */
  Result (*CreateZipAppender)(QelRootObject* self, const ObjectReceiver* receiver);  /* 12 */
  Result (*GetSharedExecutor)(QelRootObject* self, const ObjectReceiver* receiver);  /* 13 */
  Result (*AwaitOutcome)(QelRootObject* self, void* outcome, int32_t timeoutMs,
                         void* firstWaitable, void* secondWaitable); /* 14 */
  Result (*ParseXml)(QelRootObject* self, void* stream, void* handler, uint32_t options); /* 15 */
  Result (*OpenPredefinedKey)(QelRootObject* self, void* outHolder, uint32_t rootIndex); /* 16 */
  Result (*CreateExecutor)(QelRootObject* self, const ObjectReceiver* receiver);         /* 17 */
} QelRootObjectTable;
struct QelRootObject {
  const QelRootObjectTable* table;
};
#define QEL_ROOT_MAX_VERSION 11u
QEL_SIZE_IS(QelRootObjectTable, 21 * 4);
QEL_OFFSET_IS(QelRootObjectTable, Cast, 12);
QEL_OFFSET_IS(QelRootObjectTable, GetCompressionServices, 16);
QEL_OFFSET_IS(QelRootObjectTable, CreateRegex16, 16 + 9 * 4);
QEL_OFFSET_IS(QelRootObjectTable, CreateExecutor, 16 + 16 * 4);

/* ---------------------------------------------------------------- file-system services, interface 3
 * A facet of the root object (maximum version 3); lives as long as the root object. Paths are
 * views (pointer, length; -1 where an operation measures zero-terminated text). Slots whose
 * subsystem is not built answer QEL_E_NOT_IMPLEMENTED; their argument lists are fixed as the
 * subsystems land. */
typedef struct QelFileSystemServices QelFileSystemServices;
/* Slots have many shapes: the table holds them in the generic function-pointer type. */
typedef void (*QelFacetSlot)(void);
/* A facet slot called through its own function type (declared in the subsystem headers):
 * QEL_FACET_SLOT(facet, 2, QelToUtf16Fn)(facet, ...). Slot numbers count from Cast = 0. */
#define QEL_FACET_SLOT(facet, n, FnType) ((FnType)(facet)->table->slots[(n) - 1])
#define QEL_FILE_SYSTEM_SERVICES_SLOTS 53 /* Cast and slots 1..52 */
typedef struct QelFileSystemServicesTable {
  QEL_CAST_SLOT(QelFileSystemServices); /* 0 */
  QelFacetSlot slots[QEL_FILE_SYSTEM_SERVICES_SLOTS - 1];
} QelFileSystemServicesTable;
struct QelFileSystemServices {
  const QelFileSystemServicesTable* table;
};
#define QEL_FILE_SYSTEM_SERVICES_MAX_VERSION 3u
QEL_SIZE_IS(QelFileSystemServicesTable, 53 * 4);

/* ---------------------------------------------------------------- string and path services, interface 6
 * A facet of the root object (maximum version 2). */
typedef struct QelStringServices QelStringServices;
#define QEL_STRING_SERVICES_SLOTS 48 /* Cast and slots 1..47 */
typedef struct QelStringServicesTable {
  QEL_CAST_SLOT(QelStringServices); /* 0 */
  QelFacetSlot slots[QEL_STRING_SERVICES_SLOTS - 1];
} QelStringServicesTable;
struct QelStringServices {
  const QelStringServicesTable* table;
};
#define QEL_STRING_SERVICES_MAX_VERSION 2u
QEL_SIZE_IS(QelStringServicesTable, 48 * 4);

/* ---------------------------------------------------------------- subsystem interfaces
 * Each subsystem's interface tables, slot numbers and records live in a header of its own,
 * part of this one. */
#include "qel_text.h"
#include "qel_format.h"
#include "qel_path.h"
#include "qel_stream.h"
#include "qel_regex.h"
#include "qel_crypto.h"

/* ---------------------------------------------------------------- exported entry points */
#if defined(__GNUC__)
#define QEL_IMPORT __attribute__((visibility("default")))
#else
#define QEL_IMPORT
#endif

/* Starts the support library and its environment; must succeed before anything else. */
QEL_IMPORT Result QelModuleInit(void);
/* Stops them again; call after the last object is gone. Returns 0. */
QEL_IMPORT Result QelModuleFinish(void);
/* Checks the class id and hands out one reference to the process-wide root object (created on
 * first demand). 0xE0010054 for an unknown id (out untouched), 0xE0010001 when it cannot be
 * created. */
QEL_IMPORT Result GetQelObject(QelClassId classId, QelRootObject** out);
/* The unload hook: call once before unloading, after releasing every object. */
QEL_IMPORT void* on_norvel_dll_unload(void);

#ifdef __cplusplus
}
#endif
#endif /* QEL_QEL_H */
