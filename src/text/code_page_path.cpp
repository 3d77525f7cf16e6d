// ANSI and OEM conversions through ntdll. Sizes come from the Rtlx...Size calls only for
// multi-byte code pages; for single-byte ones the count is known without asking.
#include "text/code_page_path.h"

#include <cstring>

#include "platform/nt_codepage.h"
#include "platform/nt_status.h"
#include "text/encoding.h"
#include "text/heap_block.h"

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
  auto convert = [oem](const uint8_t* bytes, uint32_t count, char16_t* to, uint32_t room,
                       uint32_t* units) -> Result {
    ANSI_STRING text{static_cast<USHORT>(count), static_cast<USHORT>(count),
                     const_cast<char*>(reinterpret_cast<const char*>(bytes))};
    // The room left plus the terminator's unit, within what a counted string can describe.
    uint32_t roomBytes = room >= kMaxCountedBytes / 2 ? kMaxCountedBytes : (room + 1) * 2;
    UNICODE_STRING converted{0, static_cast<USHORT>(roomBytes), reinterpret_cast<WCHAR*>(to)};
    NTSTATUS status = oem ? RtlOemStringToUnicodeString(&converted, &text, 0)
                          : RtlAnsiStringToUnicodeString(&converted, &text, 0);
    if (!NT_SUCCESS(status)) return ResultFromNtStatus(status);
    *units = converted.Length / 2;
    return QEL_OK;
  };
  uint32_t n = 0;
  for (uint32_t done = 0; done < length;) {
    uint32_t chunk = length - done < kCodePageChunk ? length - done : kCodePageChunk;
    uint32_t room = capacity - n;
    uint32_t units = 0;
    if (NlsMbOemCodePageTag || chunk < room) {
      // The terminator ntdll stores lands inside the output (multi-byte pages: never more
      // units than bytes, and a text too long for the room is refused before anything is
      // written).
      if (NlsMbOemCodePageTag && chunk >= room) {
        HeapBlock aside;
        QEL_TRY(aside.Allocate((static_cast<size_t>(room) + 1) * 2));
        QEL_TRY(convert(source + done, chunk, aside.As<char16_t>(), room, &units));
        std::memcpy(out + n, aside.As<char16_t>(), static_cast<size_t>(units) * 2);
      } else {
        QEL_TRY(convert(source + done, chunk, out + n, room, &units));
      }
    } else if (chunk > room) {
      return QEL_FAIL(QEL_E_BUFFER_TOO_SMALL);
    } else {
      // The chunk fills the output exactly: its terminator would fall one unit past the end.
      // All but the last byte go in place (their terminator lands on the last unit), the last
      // byte through a unit on the stack.
      QEL_TRY(convert(source + done, chunk - 1, out + n, room - 1, &units));
      char16_t last[2];
      uint32_t one = 0;
      QEL_TRY(convert(source + done + chunk - 1, 1, last, 1, &one));
      out[n + units] = last[0];
      units += one;
    }
    n += units;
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
  auto convert = [oem](const char16_t* text16, uint32_t count, uint8_t* to, uint32_t room,
                       uint32_t* bytes) -> Result {
    UNICODE_STRING text{static_cast<USHORT>(count * 2), static_cast<USHORT>(count * 2),
                        reinterpret_cast<WCHAR*>(const_cast<char16_t*>(text16))};
    uint32_t roomBytes = room < kMaxCountedBytes ? room + 1 : kMaxCountedBytes;
    ANSI_STRING converted{0, static_cast<USHORT>(roomBytes), reinterpret_cast<char*>(to)};
    NTSTATUS status = oem ? RtlUnicodeStringToOemString(&converted, &text, 0)
                          : RtlUnicodeStringToAnsiString(&converted, &text, 0);
    if (!NT_SUCCESS(status)) return ResultFromNtStatus(status);
    *bytes = converted.Length;
    return QEL_OK;
  };
  uint32_t n = 0;
  for (uint32_t done = 0; done < units;) {
    uint32_t chunk = Utf16ChunkUnits(source + done, units - done);
    uint32_t room = capacity - n;
    uint32_t bytes = 0;
    if (NlsMbOemCodePageTag) {
      // Multi-byte pages may need more bytes than units: convert aside, then copy what fits.
      HeapBlock aside;
      uint32_t most = room < chunk * 2 ? room : chunk * 2;
      QEL_TRY(aside.Allocate(static_cast<size_t>(most) + 1));
      QEL_TRY(convert(source + done, chunk, aside.As<uint8_t>(), most, &bytes));
      std::memcpy(out + n, aside.As<uint8_t>(), bytes);
    } else if (chunk < room) {
      QEL_TRY(convert(source + done, chunk, out + n, room, &bytes));
    } else if (chunk > room) {
      return QEL_FAIL(QEL_E_BUFFER_TOO_SMALL);
    } else {
      // Exactly filling the output: the last unit (or the last surrogate pair, which stays
      // whole) goes through bytes on the stack so the terminator never lands past the end.
      const char16_t* text = source + done;
      uint32_t tail = chunk >= 2 && text[chunk - 1] >= 0xDC00 && text[chunk - 1] < 0xE000 &&
                              text[chunk - 2] >= 0xD800 && text[chunk - 2] < 0xDC00
                          ? 2
                          : 1;
      if (tail < chunk) QEL_TRY(convert(text, chunk - tail, out + n, room - tail, &bytes));
      uint8_t last[3];
      uint32_t lastBytes = 0;
      QEL_TRY(convert(text + chunk - tail, tail, last, tail, &lastBytes));
      std::memcpy(out + n + bytes, last, lastBytes);
      bytes += lastBytes;
    }
    n += bytes;
    done += chunk;
  }
  *produced = n;
  return QEL_OK;
}

}  // namespace qel
