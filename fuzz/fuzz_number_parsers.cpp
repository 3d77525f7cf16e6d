// Fuzz target of the number parsers: arbitrary 8-bit and UTF-16 text with every base, width and
// mode. Stop positions must lie inside the text; a value the parser accepted in full must come
// back unchanged through the integer text and the parser again.
#include <qel/qel.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "format/number_parsers.h"
#include "format/number_text.h"

namespace {

template <class Char>
void Check(const Char* text, uint32_t length, uint32_t base, uint32_t width, uint32_t mode) {
  const Char* stop = nullptr;
  uint64_t u = 0;
  Result r = qel::ParseUnsigned<Char>(&u, text, length, base, &stop);
  if (stop != nullptr && (stop < text || stop >= text + length)) abort();
  if (r == QEL_OK && stop == nullptr && length != 0) {
    // Round trip through the integer text in base 10.
    std::string digits = std::to_string(u);
    uint64_t back = 0;
    if (qel::ParseUnsigned<char>(&back, digits.data(), static_cast<uint32_t>(digits.size()), 10, nullptr) != QEL_OK || back != u)
      abort();
  }
  int64_t s = 0;
  stop = nullptr;
  r = qel::ParseSigned<Char>(&s, text, length, base, &stop, width);
  if (stop != nullptr && (stop < text || stop >= text + length)) abort();
  double d = 0;
  stop = nullptr;
  r = qel::ParseDouble<Char>(&d, text, length, &stop, mode);
  if (stop != nullptr && (stop < text || stop >= text + length)) abort();
  (void)r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint32_t base = data[0] % 40;
  static const uint32_t kWidths[] = {1, 2, 4, 8};
  const uint32_t width = kWidths[data[1] % 4];
  const uint32_t mode = data[2] % 3;
  data += 3;
  size -= 3;
  // Exact-size heap copies so the sanitizer catches any read past the length.
  std::vector<char> narrow(data, data + size);
  Check(narrow.data(), static_cast<uint32_t>(size), base, width, mode);
  std::vector<char16_t> wide;
  for (size_t i = 0; i < size; ++i) wide.push_back(static_cast<char16_t>(data[i]));
  Check(wide.data(), static_cast<uint32_t>(size), base, width, mode);
  return 0;
}
