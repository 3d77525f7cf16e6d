// The code-page calls of ntdll for the stand-in's single-byte ANSI (1252) and OEM (437) code
// pages: sizes, conversions in both directions into caller or heap buffers, and the reverse
// maps built from the generated tables.
#include <atomic>
#include <cstring>

#include "code_page_tables.h"
#include "platform/nt_codepage.h"
#include "platform/nt_heap.h"
#include "platform/nt_status.h"

// Zero for both tags marks the ANSI and OEM pages as single-byte, matching the
// one-byte-per-character conversions below.
BOOLEAN NlsMbCodePageTag = 0;
BOOLEAN NlsMbOemCodePageTag = 0;

namespace {

constexpr ULONG kMaxUshort = 0xFFFF;

// The call log of the test hook: relaxed counters are enough for single-threaded tests.
constexpr uint32_t kLoggedCalls = 64;
std::atomic<uint32_t> gCalls{0};
// Holds the source Length of the first kLoggedCalls conversions; later calls only advance gCalls.
uint32_t gCallLengths[kLoggedCalls];

void LogCall(USHORT sourceLength) {
  uint32_t at = gCalls.fetch_add(1, std::memory_order_relaxed);
  if (at < kLoggedCalls) gCallLengths[at] = sourceLength;
}

// Fills the UTF-16-to-byte map of a page: '?' everywhere, then every byte at its unit (the
// generated tables are one-to-one, so no unit is claimed twice).
void BuildReverse(const uint16_t* toUnicode, uint8_t* map) {
  // Any unit that no byte maps to reads back as '?'.
  std::memset(map, '?', 0x10000);
  for (int b = 0; b < 256; ++b) map[toUnicode[b]] = static_cast<uint8_t>(b);
}

NTSTATUS BytesToUnicode(const SingleByteCodePage& page, UNICODE_STRING* destination,
                        const ANSI_STRING* source, BOOLEAN allocate) {
  if (destination == nullptr || source == nullptr) return STATUS_INVALID_PARAMETER;
  LogCall(source->Length);
  // Bytes for the UTF-16 text plus its terminator: a 5-byte source needs 12 bytes and gets Length
  // 10.
  ULONG size = (static_cast<ULONG>(source->Length) + 1) * 2;
  // A source of 32767 bytes or more would need a MaximumLength beyond 0xFFFF.
  if (size > kMaxUshort) return STATUS_INVALID_PARAMETER_2;
  USHORT length = static_cast<USHORT>(size - 2);
  // With allocate set, the heap buffer fits exactly. Otherwise a caller buffer whose MaximumLength
  // is not larger than the converted Length is refused, and nothing is written.
  if (allocate) {
    auto* buffer = static_cast<WCHAR*>(RtlAllocateHeap(RtlProcessHeap(), 0, size));
    if (buffer == nullptr) return STATUS_NO_MEMORY;
    destination->Buffer = buffer;
    destination->MaximumLength = static_cast<USHORT>(size);
  } else if (length >= destination->MaximumLength) {
    return STATUS_BUFFER_OVERFLOW;
  }
  destination->Length = length;
  const auto* in = reinterpret_cast<const uint8_t*>(source->Buffer);
  WCHAR* out = destination->Buffer;
  // Each byte indexes the page table directly, giving one unit per byte.
  for (USHORT i = 0; i < source->Length; ++i) out[i] = page.toUnicode[in[i]];
  out[source->Length] = 0;
  return STATUS_SUCCESS;
}

NTSTATUS UnicodeToBytes(const SingleByteCodePage& page, ANSI_STRING* destination,
                        const UNICODE_STRING* source, BOOLEAN allocate) {
  if (destination == nullptr || source == nullptr) return STATUS_INVALID_PARAMETER;
  LogCall(source->Length);
  // An odd byte Length drops its final byte.
  ULONG units = source->Length / 2;
  ULONG size = units + 1;
  if (size > kMaxUshort) return STATUS_INVALID_PARAMETER_2;
  NTSTATUS status = STATUS_SUCCESS;
  if (allocate) {
    auto* buffer = static_cast<char*>(RtlAllocateHeap(RtlProcessHeap(), 0, size));
    if (buffer == nullptr) return STATUS_NO_MEMORY;
    destination->Buffer = buffer;
    destination->MaximumLength = static_cast<USHORT>(size);
  } else if (units >= destination->MaximumLength) {
    // A caller buffer that is too small keeps its first MaximumLength - 1 characters plus a
    // terminator and still reports STATUS_BUFFER_OVERFLOW. For example, 10 units into
    // MaximumLength 4 give Length 3. A zero-length buffer gets nothing.
    if (destination->MaximumLength == 0) return STATUS_BUFFER_OVERFLOW;
    units = destination->MaximumLength - 1u;
    status = STATUS_BUFFER_OVERFLOW;
  }
  destination->Length = static_cast<USHORT>(units);
  auto* out = reinterpret_cast<uint8_t*>(destination->Buffer);
  const WCHAR* in = source->Buffer;
  // Units the page lacks come out as '?' through the reverse map.
  for (ULONG i = 0; i < units; ++i) out[i] = page.fromUnicode[in[i]];
  out[units] = 0;
  return status;
}

void FreeBuffer(void* record, PVOID* buffer) {
  // The heap buffer is freed only when one is set.
  if (*buffer != nullptr) RtlFreeHeap(RtlProcessHeap(), 0, *buffer);
  std::memset(record, 0, 8);
}

}  // namespace

const SingleByteCodePage& AnsiCodePage() {
  // 64 KiB, one byte per UTF-16 unit.
  static uint8_t reverse[0x10000];
  // A function-local static is initialized once, thread-safely, on the first call, so the reverse
  // map is built only then.
  static const SingleByteCodePage page{kAnsiCodePageToUnicode, [] {
                                         BuildReverse(kAnsiCodePageToUnicode, reverse);
                                         return reverse;
                                       }()};
  return page;
}

const SingleByteCodePage& OemCodePage() {
  static uint8_t reverse[0x10000];
  // Same once-only construction as the ANSI page, from the OEM table.
  static const SingleByteCodePage page{kOemCodePageToUnicode, [] {
                                         BuildReverse(kOemCodePageToUnicode, reverse);
                                         return reverse;
                                       }()};
  return page;
}

ULONG RtlxAnsiStringToUnicodeSize(const ANSI_STRING* source) {
  // Bytes including the terminator, the same size that BytesToUnicode allocates.
  return (static_cast<ULONG>(source->Length) + 1) * 2;
}
ULONG RtlxOemStringToUnicodeSize(const OEM_STRING* source) {
  return (static_cast<ULONG>(source->Length) + 1) * 2;
}
// One byte per UTF-16 unit plus the terminator: Length 10 gives 6.
ULONG RtlxUnicodeStringToAnsiSize(const UNICODE_STRING* source) { return source->Length / 2 + 1u; }
ULONG RtlxUnicodeStringToOemSize(const UNICODE_STRING* source) { return source->Length / 2 + 1u; }

NTSTATUS RtlAnsiStringToUnicodeString(UNICODE_STRING* destination, const ANSI_STRING* source,
                                      BOOLEAN allocate) {
  return BytesToUnicode(AnsiCodePage(), destination, source, allocate);
}
NTSTATUS RtlOemStringToUnicodeString(UNICODE_STRING* destination, const OEM_STRING* source,
                                     BOOLEAN allocate) {
  return BytesToUnicode(OemCodePage(), destination, source, allocate);
}
NTSTATUS RtlUnicodeStringToAnsiString(ANSI_STRING* destination, const UNICODE_STRING* source,
                                      BOOLEAN allocate) {
  return UnicodeToBytes(AnsiCodePage(), destination, source, allocate);
}
NTSTATUS RtlUnicodeStringToOemString(OEM_STRING* destination, const UNICODE_STRING* source,
                                     BOOLEAN allocate) {
  return UnicodeToBytes(OemCodePage(), destination, source, allocate);
}

void RtlFreeAnsiString(ANSI_STRING* text) {
  if (text != nullptr) FreeBuffer(text, reinterpret_cast<PVOID*>(&text->Buffer));
}
// OEM_STRING passes here as ANSI_STRING*, so both share one record type and one way of freeing.
void RtlFreeOemString(OEM_STRING* text) { RtlFreeAnsiString(text); }

uint32_t QelNtTest_CodePageCallLengths(uint32_t* lengths, uint32_t max) {
  uint32_t calls = gCalls.load(std::memory_order_relaxed);
  // Copies at most min(calls, kLoggedCalls, max) lengths and returns the full call count, which
  // may be larger.
  uint32_t logged = calls < kLoggedCalls ? calls : kLoggedCalls;
  for (uint32_t i = 0; i < logged && i < max; ++i) lengths[i] = gCallLengths[i];
  return calls;
}

// Old lengths stay in gCallLengths until later calls overwrite them from index 0.
void QelNtTest_ResetCodePageCalls(void) { gCalls.store(0, std::memory_order_relaxed); }
