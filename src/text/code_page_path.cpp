// ANSI and OEM conversions through ntdll. Sizes come from the Rtlx...Size calls only for
// multi-byte code pages; for single-byte ones the count is known without asking.
#include "text/code_page_path.h"

#include "platform/nt_codepage.h"
#include "platform/nt_status.h"
#include "text/encoding.h"

namespace qel {

namespace {

constexpr uint32_t kMaxCountedBytes = 0xFFFF;

uint32_t Utf16ChunkUnits(const char16_t* source, uint32_t left) {
  if (left <= kCodePageChunk) return left;
  // source[kCodePageChunk - 1] is the last unit of a full chunk: keep a high surrogate with
  // its partner in the next chunk.
  char16_t last = source[kCodePageChunk - 1];
  return (last >= 0xD800 && last < 0xDC00) ? kCodePageChunk - 1 : kCodePageChunk;
}

Result FromStatus(NTSTATUS status) { return ResultFromNtStatus(status); }

}  // namespace

Result CodePageToUtf16Length(uint32_t encoding, const uint8_t* source, uint32_t length,
                             uint32_t* count) {
  bool oem = encoding == kEncodingOem;
  // Both directions and both pages ask the OEM tag, as the platform's own callers do.
  bool multiByte = NlsMbOemCodePageTag != 0;
  uint32_t total = 0;
  for (uint32_t done = 0; done < length;) {
    uint32_t chunk = length - done < kCodePageChunk ? length - done : kCodePageChunk;
    uint32_t size;
    if (multiByte) {
      ANSI_STRING text{static_cast<USHORT>(chunk), static_cast<USHORT>(chunk),
                       const_cast<char*>(reinterpret_cast<const char*>(source + done))};
      size = oem ? RtlxOemStringToUnicodeSize(&text) : RtlxAnsiStringToUnicodeSize(&text);
    } else {
      size = chunk * 2 + 2;
    }
    total += size / 2 - 1;
    done += chunk;
  }
  *count = total;
  return QEL_OK;
}

Result CodePageToUtf16(uint32_t encoding, const uint8_t* source, uint32_t length, char16_t* out,
                       uint32_t capacity, uint32_t* produced) {
  bool oem = encoding == kEncodingOem;
  uint32_t n = 0;
  for (uint32_t done = 0; done < length;) {
    uint32_t chunk = length - done < kCodePageChunk ? length - done : kCodePageChunk;
    ANSI_STRING text{static_cast<USHORT>(chunk), static_cast<USHORT>(chunk),
                     const_cast<char*>(reinterpret_cast<const char*>(source + done))};
    // The room left plus the terminator's unit, within what a counted string can describe.
    uint32_t roomUnits = capacity - n;
    uint32_t roomBytes =
        roomUnits >= kMaxCountedBytes / 2 ? kMaxCountedBytes : (roomUnits + 1) * 2;
    UNICODE_STRING converted{0, static_cast<USHORT>(roomBytes), reinterpret_cast<WCHAR*>(out + n)};
    NTSTATUS status = oem ? RtlOemStringToUnicodeString(&converted, &text, 0)
                          : RtlAnsiStringToUnicodeString(&converted, &text, 0);
    if (!NT_SUCCESS(status)) return FromStatus(status);
    n += converted.Length / 2;
    done += chunk;
  }
  *produced = n;
  return QEL_OK;
}

Result Utf16ToCodePageLength(uint32_t encoding, const char16_t* source, uint32_t units,
                             uint32_t* count) {
  bool oem = encoding == kEncodingOem;
  bool multiByte = NlsMbOemCodePageTag != 0;
  uint32_t total = 0;
  for (uint32_t done = 0; done < units;) {
    uint32_t chunk = Utf16ChunkUnits(source + done, units - done);
    uint32_t size;
    if (multiByte) {
      UNICODE_STRING text{static_cast<USHORT>(chunk * 2), static_cast<USHORT>(chunk * 2),
                          reinterpret_cast<WCHAR*>(const_cast<char16_t*>(source + done))};
      size = oem ? RtlxUnicodeStringToOemSize(&text) : RtlxUnicodeStringToAnsiSize(&text);
    } else {
      size = chunk + 1;
    }
    total += size - 1;
    done += chunk;
  }
  *count = total;
  return QEL_OK;
}

Result Utf16ToCodePage(uint32_t encoding, const char16_t* source, uint32_t units, uint8_t* out,
                       uint32_t capacity, uint32_t* produced) {
  bool oem = encoding == kEncodingOem;
  uint32_t n = 0;
  for (uint32_t done = 0; done < units;) {
    uint32_t chunk = Utf16ChunkUnits(source + done, units - done);
    UNICODE_STRING text{static_cast<USHORT>(chunk * 2), static_cast<USHORT>(chunk * 2),
                        reinterpret_cast<WCHAR*>(const_cast<char16_t*>(source + done))};
    uint32_t room = capacity - n < kMaxCountedBytes ? capacity - n + 1 : kMaxCountedBytes;
    ANSI_STRING converted{0, static_cast<USHORT>(room), reinterpret_cast<char*>(out + n)};
    NTSTATUS status = oem ? RtlUnicodeStringToOemString(&converted, &text, 0)
                          : RtlUnicodeStringToAnsiString(&converted, &text, 0);
    if (!NT_SUCCESS(status)) return FromStatus(status);
    n += converted.Length;
    done += chunk;
  }
  *produced = n;
  return QEL_OK;
}

}  // namespace qel
