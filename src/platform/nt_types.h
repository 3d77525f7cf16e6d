// Basic types and records of the NT native interface, as the library and the NT stand-in share
// them. Layouts are those of 32-bit Windows: every ULONG, HANDLE and pointer is 32 bits.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define QEL_NT_EXTERN_C extern "C"
#else
#define QEL_NT_EXTERN_C
#endif

// Functions the NT stand-in (libqelnt.so) exports.
#define QEL_NT_API QEL_NT_EXTERN_C __attribute__((visibility("default")))

typedef int32_t NTSTATUS;
typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint16_t USHORT;
typedef uint8_t UCHAR;
typedef uint8_t BOOLEAN;
typedef void* HANDLE;
typedef void* PVOID;
typedef uint32_t ACCESS_MASK;
typedef uint16_t WCHAR;
typedef uintptr_t ULONG_PTR;
typedef uint32_t SIZE_T;
typedef WCHAR* PWSTR;
typedef const WCHAR* PCWSTR;

// 8-byte aligned as on Windows, so records that embed it (FILE_BASIC_INFORMATION and others)
// get Windows' i386 sizes and padding; plain GCC i386 would align 64-bit members to 4 only.
typedef union __attribute__((aligned(8))) LARGE_INTEGER {
  struct {
    uint32_t LowPart;
    int32_t HighPart;
  } u;
  int64_t QuadPart;
} LARGE_INTEGER;

// Counted UTF-16 text; Length and MaximumLength are in bytes, Buffer need not be terminated.
typedef struct UNICODE_STRING {
  USHORT Length;
  USHORT MaximumLength;
  WCHAR* Buffer;
} UNICODE_STRING, *PUNICODE_STRING;
typedef const UNICODE_STRING* PCUNICODE_STRING;

// Counted 8-bit text (ANSI or OEM code page); lengths in bytes.
typedef struct ANSI_STRING {
  USHORT Length;
  USHORT MaximumLength;
  char* Buffer;
} ANSI_STRING, OEM_STRING;

#define NT_SUCCESS(status) ((NTSTATUS)(status) >= 0)

#ifdef __cplusplus
static_assert(sizeof(UNICODE_STRING) == 8, "UNICODE_STRING is 8 bytes on i386");
static_assert(sizeof(LARGE_INTEGER) == 8 && alignof(LARGE_INTEGER) == 8,
              "LARGE_INTEGER is 8 bytes, 8-aligned");
static_assert(sizeof(HANDLE) == 4, "qel is built for 32-bit x86");
#endif
