// Feeds arbitrary bytes to every decoder and recoding pair. Checks: no crash; the sizing forms
// agree with what the converting forms produce; one-pass conversion (size hint) gives the same
// text as sizing first; for encodings where decoding is one-to-one (UTF-16 in either order,
// ISO-8859-1 and the two code pages) a successful decode encodes back to the same bytes; and
// for the others a re-encoded text decodes to the same UTF-16 again.
//
// Input: byte 0 picks the source encoding, byte 1 the recoding target, the rest is the text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "test_output_string.h"
#include "text/charset.h"

namespace {

using qel::testing::TestOutputString;

constexpr uint32_t kCodes[] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10};

bool Bijective(uint32_t code) { return code <= 2 || code == 5 || code == 7 || code == 9; }

void Check(bool condition) {
  if (!condition) std::abort();
}

void Decode(uint32_t code, const uint8_t* data, uint32_t size) {
  uint32_t count = 0;
  Result measured = qel::GetUtf16Length(&count, data, size, code);
  TestOutputString<char16_t> wide;
  qel::OutputText16 w(wide.Record());
  Result converted = qel::ToUtf16(w, data, size, code);
  Check(measured == converted);
  if (converted < 0) return;
  std::u16string text = wide.Value();
  Check(text.size() == count);

  TestOutputString<char16_t> hinted(2);
  hinted.SetHint(count + 3, false);
  qel::OutputText16 h(hinted.Record());
  Check(qel::ToUtf16(h, data, size, code) == QEL_OK && hinted.Value() == text);

  TestOutputString<char> back;
  qel::OutputText8 b(back.Record());
  Result encoded = qel::FromUtf16(b, text.data(), static_cast<uint32_t>(text.size()), code);
  if (Bijective(code)) {
    Check(encoded == QEL_OK);
    Check(back.Value() == std::string(reinterpret_cast<const char*>(data), size));
  } else if (encoded == QEL_OK) {
    TestOutputString<char16_t> again;
    qel::OutputText16 a(again.Record());
    Check(qel::ToUtf16(a, reinterpret_cast<const uint8_t*>(back.Value().data()),
                       static_cast<uint32_t>(back.Value().size()), code) == QEL_OK);
    Check(again.Value() == text);
  }
}

void Recode(uint32_t target, uint32_t source, const uint8_t* data, uint32_t size) {
  uint32_t count = 0;
  Result measured = qel::GetRecodedLength(&count, data, size, target, source);
  TestOutputString<char> out;
  qel::OutputText8 o(out.Record());
  Result converted = qel::Recode(o, data, size, target, source);
  Check((measured < 0) == (converted < 0));
  if (converted < 0) return;
  // Single-byte to single-byte is sized as one byte per byte without converting.
  Check(out.Value().size() == count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint32_t source = kCodes[data[0] % 10];
  uint32_t target = kCodes[data[1] % 10];
  const uint8_t* text = data + 2;
  uint32_t length = static_cast<uint32_t>(size - 2);
  Decode(source, text, length);
  Recode(target, source, text, length);
  return 0;
}
