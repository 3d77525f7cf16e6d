// TEMPORARY stand-in for the character-set conversions of the text subsystem, so the
// formatting engine builds and runs before that subsystem lands. It knows only ANSI and OEM
// (taken as ISO-8859-1), ISO-8859-1 and UTF-8; every other encoding answers "not implemented".
// DELETE this file when src/text/ provides AppendAsUtf16 and AppendFromUtf16.
#include "text/charset.h"

namespace qel {

namespace {

bool IsLatin1Like(uint32_t encoding) { return encoding == 0 || encoding == 1 || encoding == 2; }

// Decodes one UTF-8 sequence at bytes[*i]; false on malformed input. Continuation bytes where a
// lead byte is expected are skipped (cp = UINT32_MAX).
bool DecodeUtf8(const uint8_t* bytes, uint32_t length, uint32_t* i, uint32_t* cp) {
  uint8_t lead = bytes[(*i)++];
  if (lead < 0x80) {
    *cp = lead;
    return true;
  }
  if (lead < 0xC0) {
    *cp = UINT32_MAX;
    return true;
  }
  uint32_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  if (lead >= 0xF8) return false;
  uint32_t value = lead & (0x3F >> extra);
  if (length - *i < extra) return false;
  for (uint32_t k = 0; k < extra; ++k) {
    uint8_t b = bytes[(*i)++];
    if ((b & 0xC0) != 0x80) return false;
    value = (value << 6) | (b & 0x3F);
  }
  static const uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
  if (value < kMinimum[extra]) return false;
  *cp = value;
  return true;
}

}  // namespace

Result AppendAsUtf16(OutputText16& out, const uint8_t* bytes, uint32_t length, uint32_t encoding) {
  if (IsLatin1Like(encoding)) {
    uint32_t old = out.Length();
    if (length > UINT32_MAX - old) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
    QEL_TRY(out.Resize(old + length));
    for (uint32_t i = 0; i < length; ++i) out.Data()[old + i] = bytes[i];
    return QEL_OK;
  }
  if (encoding != 4) return QEL_FAIL(QEL_E_NOT_IMPLEMENTED);
  uint32_t units = 0;
  for (uint32_t i = 0; i < length;) {
    uint32_t cp;
    if (!DecodeUtf8(bytes, length, &i, &cp)) return QEL_FAIL(QEL_E_MALFORMED);
    if (cp != UINT32_MAX) units += cp > 0xFFFF ? 2 : 1;
  }
  uint32_t old = out.Length();
  if (units > UINT32_MAX - old) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
  QEL_TRY(out.Resize(old + units));
  char16_t* p = out.Data() + old;
  for (uint32_t i = 0; i < length;) {
    uint32_t cp;
    (void)DecodeUtf8(bytes, length, &i, &cp);
    if (cp == UINT32_MAX) continue;
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      *p++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *p++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      *p++ = static_cast<char16_t>(cp);
    }
  }
  return QEL_OK;
}

Result AppendFromUtf16(OutputText8& out, const char16_t* text, uint32_t length, uint32_t encoding) {
  uint32_t old = out.Length();
  if (IsLatin1Like(encoding)) {
    // One byte per code point: a surrogate pair is one '?'.
    uint32_t bytes = 0;
    for (uint32_t i = 0; i < length; ++i, ++bytes)
      if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
          text[i + 1] <= 0xDFFF)
        ++i;
    if (bytes > UINT32_MAX - old) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
    QEL_TRY(out.Resize(old + bytes));
    char* p = out.Data() + old;
    for (uint32_t i = 0; i < length; ++i) {
      *p++ = static_cast<char>(text[i] < 0x100 ? text[i] : '?');
      if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
          text[i + 1] <= 0xDFFF)
        ++i;
    }
    return QEL_OK;
  }
  if (encoding != 4) return QEL_FAIL(QEL_E_NOT_IMPLEMENTED);
  // Two passes: validate and count, then one Resize and the stores.
  uint32_t bytes = 0;
  for (uint32_t i = 0; i < length; ++i) {
    char16_t c = text[i];
    if (c < 0x80) {
      bytes += 1;
    } else if (c < 0x800) {
      bytes += 2;
    } else if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= length || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
        return QEL_FAIL(QEL_E_MALFORMED);
      ++i;
      bytes += 4;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return QEL_FAIL(QEL_E_MALFORMED);
    } else {
      bytes += 3;
    }
  }
  if (bytes > UINT32_MAX - old) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
  QEL_TRY(out.Resize(old + bytes));
  uint8_t* p = reinterpret_cast<uint8_t*>(out.Data()) + old;
  for (uint32_t i = 0; i < length; ++i) {
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (cp < 0x80) {
      *p++ = static_cast<uint8_t>(cp);
    } else if (cp < 0x800) {
      *p++ = static_cast<uint8_t>(0xC0 | (cp >> 6));
      *p++ = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *p++ = static_cast<uint8_t>(0xE0 | (cp >> 12));
      *p++ = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
      *p++ = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    } else {
      *p++ = static_cast<uint8_t>(0xF0 | (cp >> 18));
      *p++ = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
      *p++ = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
      *p++ = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    }
  }
  return QEL_OK;
}

}  // namespace qel
