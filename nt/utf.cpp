// UTF-16 <-> UTF-8 for file names; strict one way (Linux cannot hold an unpaired surrogate),
// lenient the other (a Linux name that is not UTF-8 still lists, with U+FFFD in it).
#include "utf.h"

namespace qelnt {

// On a false return, `out` keeps the bytes already appended for the units before the failure.
bool AppendUtf8(GrowBuffer<char>& out, const WCHAR* text, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      // A high surrogate must be followed by a low one within the `n` units. For example, D83D
      // DE00 combines to 0x1F600, which is written as F0 9F 98 80.
      if (i + 1 >= n || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    char bytes[4];
    size_t count;
    // For example, U+00E9 takes the two-byte branch and becomes C3 A9.
    if (c < 0x80) {
      bytes[0] = static_cast<char>(c);
      count = 1;
    } else if (c < 0x800) {
      bytes[0] = static_cast<char>(0xC0 | (c >> 6));
      bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
      count = 2;
    } else if (c < 0x10000) {
      bytes[0] = static_cast<char>(0xE0 | (c >> 12));
      bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
      count = 3;
    } else {
      bytes[0] = static_cast<char>(0xF0 | (c >> 18));
      bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
      count = 4;
    }
    if (!out.Append(bytes, count)) return false;
  }
  return true;
}

bool AppendUtf16(GrowBuffer<WCHAR>& out, const char* text, size_t n) {
  const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < n) {
    uint32_t c = s[i];
    size_t extra = 0;
    uint32_t minimum = 0;
    // The lead byte fixes how many continuation bytes follow and the smallest code point that form
    // may carry, which is what lets overlong forms be caught.
    if (c >= 0x80) {
      if ((c & 0xE0) == 0xC0) {
        extra = 1, minimum = 0x80, c &= 0x1F;
      } else if ((c & 0xF0) == 0xE0) {
        extra = 2, minimum = 0x800, c &= 0x0F;
      } else if ((c & 0xF8) == 0xF0) {
        extra = 3, minimum = 0x10000, c &= 0x07;
      } else {
        extra = 9;  // a stray continuation byte or an invalid lead byte
      }
      // All continuation bytes must lie inside the `n` bytes.
      bool valid = extra <= 3 && i + extra < n;
      for (size_t k = 1; valid && k <= extra; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) valid = false;
        c = (c << 6) | (s[i + k] & 0x3F);
      }
      // Rejects overlong forms, values above U+10FFFF and encoded surrogates. For example, C0 80
      // decodes to 0, which is below its minimum of 0x80.
      if (valid && (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) valid = false;
      if (!valid) {
        if (!out.Append(static_cast<WCHAR>(0xFFFD))) return false;
        // Only the lead byte is replaced and skipped, so in C0 80 the stray 0x80 then yields a
        // second U+FFFD.
        ++i;
        continue;
      }
    }
    i += extra + 1;
    if (c >= 0x10000) {
      c -= 0x10000;
      WCHAR pair[2] = {static_cast<WCHAR>(0xD800 + (c >> 10)),
                       static_cast<WCHAR>(0xDC00 + (c & 0x3FF))};
      if (!out.Append(pair, 2)) return false;
    } else if (!out.Append(static_cast<WCHAR>(c))) {
      return false;
    }
  }
  return true;
}

size_t BoundedLength(const WCHAR* text, size_t limit) {
  size_t n = 0;
  while (n <= limit && text[n] != 0) ++n;
  return n;
}

WCHAR UpcaseChar(WCHAR c) {
  if (c < 'a') return c;
  if (c <= 'z') return static_cast<WCHAR>(c - 32);
  if (c < 0xE0) return c == 0xB5 ? 0x39C : c;
  // Latin-1 lower case sits 32 above its capital; 0xF7 in that range is returned unchanged.
  if (c <= 0xFE) return c == 0xF7 ? c : static_cast<WCHAR>(c - 32);
  if (c == 0xFF) return 0x178;
  // Latin Extended-A pairs upper/lower as even/odd (with the 0x139-0x148 and 0x179-0x17E runs
  // shifted by one).
  if (c >= 0x100 && c <= 0x17F) {
    // For example, 0x101 maps to 0x100 in the even/odd ranges, but 0x13A maps to 0x139 in the
    // shifted runs.
    bool oddRun = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // These code points are returned as they are.
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return oddRun ? ((c & 1) == 0 ? static_cast<WCHAR>(c - 1) : c)
                  : ((c & 1) == 1 ? static_cast<WCHAR>(c - 1) : c);
  }
  // Greek lower case is moved down by 32, except 0x3C2, which stays unchanged.
  if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return static_cast<WCHAR>(c - 32);
  if (c >= 0x430 && c <= 0x44F) return static_cast<WCHAR>(c - 32);
  // This range sits 80 above its capitals at 0x400 to 0x40F.
  if (c >= 0x450 && c <= 0x45F) return static_cast<WCHAR>(c - 80);
  return c;
}

}  // namespace qelnt
