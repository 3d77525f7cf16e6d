// Identifiers from the system's random source.
#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "platform/sysx_guid.h"

namespace {

// getrandom may return fewer bytes than asked, so the loop continues until the whole buffer is
// filled. A signal interruption retries; any other error returns a failure and leaves the buffer
// partly filled.
Result FillRandom(void* buffer, size_t size) {
  auto* p = static_cast<uint8_t*>(buffer);
  while (size != 0) {
    ssize_t got = getrandom(p, size, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return QelCreateErrorCodeFromWin32(3, 31);  // ERROR_GEN_FAILURE
    }
    p += got;
    size -= static_cast<size_t>(got);
  }
  return QEL_OK;
}

}  // namespace

Result QelGuidUtils::CreateLuid(QelGuid* out) {
  QelGuid id;
  Result r = FillRandom(&id, sizeof id);
  if (r < 0) return r;
  // Example: data3 0xABCD becomes 0x4BCD, and data4[0] 0xFF becomes 0xBF.
  id.data3 = static_cast<uint16_t>((id.data3 & 0x0FFF) | 0x4000);  // version 4
  id.data4[0] = static_cast<uint8_t>((id.data4[0] & 0x3F) | 0x80);  // RFC 4122 variant
  *out = id;
  return QEL_OK;
}

// Writes 8-4-4-4-12 upper-case hex groups joined by hyphens, 36 characters, then a zero. put emits
// the low `digits` nibbles, most significant first: put(0x1A, 4) gives "001A".
void QelGuidUtils::GetString(const QelGuid& id, char16_t text[kTextLength + 1]) {
  static const char kDigits[] = "0123456789ABCDEF";
  char16_t* p = text;
  auto put = [&p](uint64_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) *p++ = static_cast<char16_t>(kDigits[(value >> (4 * i)) & 0xF]);
  };
  put(id.data1, 8);
  *p++ = u'-';
  put(id.data2, 4);
  *p++ = u'-';
  put(id.data3, 4);
  *p++ = u'-';
  put((uint64_t{id.data4[0]} << 8) | id.data4[1], 4);
  *p++ = u'-';
  uint64_t node = 0;
  for (int i = 2; i < 8; ++i) node = (node << 8) | id.data4[i];
  put(node, 12);
  *p = 0;
}

// Grows the string through its own table to old + kTextLength units, then copies the text after
// the old content. characters is read after Resize because the block may have moved.
Result QelGuidUtils::GetStringAppend(const QelGuid& id, QelMutableStringRefBase2* out) {
  char16_t text[kTextLength + 1];
  GetString(id, text);
  uint32_t old = out->length;
  QelStringPair* pair = reinterpret_cast<QelStringPair*>(&out->characters);
  Result r = out->table->Resize(pair, old + kTextLength, out->context);
  if (r < 0) return r;
  std::memcpy(static_cast<char16_t*>(out->characters) + old, text, kTextLength * sizeof(char16_t));
  return QEL_OK;
}

void QelGuidUtils::Assign(QelGuid* id, const void* bytes) { std::memcpy(id, bytes, sizeof *id); }

uint32_t QelGenerateRandomDWord() {
  uint32_t value = 0;
  // A failed read yields 0, which callers cannot tell apart from a random 0.
  if (FillRandom(&value, sizeof value) < 0) value = 0;
  return value;
}
