// Fuzz target of the formatting engine: arbitrary format strings, narrow or wide, into a record
// or a writer, with an argument list whose every word is a valid pointer. No crash, no read
// outside the arguments' memory, and output bounded by the sinks' limit.
//
// Input: byte 0 picks the width and sink; byte 1 the character-set code; the rest is the
// format (8-bit, or UTF-16 from byte pairs), cut at its first terminator.
#include <qel/qel.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "format/format_engine.h"

namespace {

// Argument memory at a fixed low address, so that every word is at once a small-ish integer, a
// pointer into it, and a length that stays inside it (a `%r` length is a word too). It is a
// run of 12-byte cells {uint16 length, uint16 maximum, buffer pointer, four zero bytes}: any
// word points at a cell, which reads as a counted string whose buffer lies in the arena, as
// 8-bit text ending within two bytes and as UTF-16 text ending within twelve.
constexpr uintptr_t kArena = 0x10000;
constexpr uint32_t kCells = 1024;
constexpr uint32_t kCell = 12;
constexpr size_t kArenaSize = 0x40000;  // covers pointer + length for every word
constexpr uint32_t kOutputLimit = 1 << 20;

uint8_t* Arena() {
  static uint8_t* arena = [] {
    void* p = mmap(reinterpret_cast<void*>(kArena), kArenaSize, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (p != reinterpret_cast<void*>(kArena)) abort();
    auto* bytes = static_cast<uint8_t*>(p);
    for (uint32_t i = 0; i < kCells; ++i) {
      uint8_t* cell = bytes + i * kCell;
      const uint16_t length = static_cast<uint16_t>((i * 7) % 40);
      const uint32_t buffer = static_cast<uint32_t>(kArena + kCells * kCell + (i % 64) * 64);
      std::memcpy(cell, &length, 2);
      std::memcpy(cell + 2, &length, 2);
      std::memcpy(cell + 4, &buffer, 4);
    }
    // Text that counted strings point at: printable bytes.
    for (size_t i = kCells * kCell; i < kArenaSize; ++i) bytes[i] = static_cast<uint8_t>(0x20 + i % 90);
    return bytes;
  }();
  return arena;
}

struct Record {
  QelMutableStringRefBase2 record;
  std::vector<uint8_t> storage;
  uint32_t elementSize;
};

Result Resize(QelStringPair* pair, uint32_t n, void* context) {
  auto* r = static_cast<Record*>(context);
  if (n > kOutputLimit) return QEL_E_OUT_OF_MEMORY;
  r->storage.resize((static_cast<size_t>(n) + 1) * r->elementSize);
  pair->characters = r->storage.data();
  pair->length = n;
  return QEL_OK;
}
Result Reserve(QelStringPair*, uint32_t, void*) { return QEL_OK; }
const QelMutableStringTable kTable = {1, &Resize, &Reserve, nullptr, nullptr};

struct Writer {
  TextWriter writer;
  uint64_t total;
  uint32_t elementSize;
};
Result Write(TextWriter* w, const void* begin, const void* end) {
  auto* self = reinterpret_cast<Writer*>(w);
  if (end < begin) abort();
  const size_t bytes = static_cast<const uint8_t*>(end) - static_cast<const uint8_t*>(begin);
  if (bytes % self->elementSize != 0) abort();
  // Touch every byte so the sanitizer sees each piece is readable.
  volatile uint8_t sink = 0;
  for (size_t i = 0; i < bytes; ++i) sink = sink ^ static_cast<const uint8_t*>(begin)[i];
  self->total += bytes / self->elementSize;
  return self->total > kOutputLimit ? QEL_E_BUFFER_TOO_SMALL : QEL_OK;
}
const TextWriterTable kWriterTable = {&Write};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint8_t* arena = Arena();
  const uint8_t mode = data[0];
  static const uint32_t kCharsets[] = {0, 1, 2, 4, 5, 9, 3};
  const uint32_t charset = kCharsets[data[1] % 7];
  data += 2;
  size -= 2;

  // Argument words: cell addresses picked by the input's bytes (read backwards). A directive
  // takes at most four words (`%*.*f`) and needs at least two format characters, so two words
  // per input byte always cover what the format can consume.
  std::vector<uint32_t> words(2 * size + 8);
  for (uint32_t i = 0; i < words.size(); ++i) {
    const uint32_t pick = size > 0 ? data[size - 1 - (i % size)] : i;
    words[i] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(arena)) + ((pick * 4 + i) % kCells) * kCell;
  }
  const bool wide = mode & 1;
  const bool toWriter = mode & 2;
  std::vector<char> narrow(data, data + size);
  narrow.push_back(0);
  std::vector<char16_t> wideFormat;
  for (size_t i = 0; i + 1 < size; i += 2) wideFormat.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  wideFormat.push_back(0);

  if (toWriter) {
    Writer w{{&kWriterTable}, 0, wide ? 2u : 1u};
    Result r = wide ? qel::FormatToWriterW(charset, &w.writer, wideFormat.data(), words.data())
                    : qel::FormatToWriter(charset, &w.writer, narrow.data(), words.data());
    if (r >= 0 && w.total > kOutputLimit) abort();
  } else {
    Record rec;
    rec.elementSize = wide ? 2 : 1;
    rec.record = {&kTable, &rec, nullptr, 0};
    Result r = wide ? qel::FormatToBufferW(charset, &rec.record, wideFormat.data(), words.data())
                    : qel::FormatToBuffer(charset, &rec.record, narrow.data(), words.data());
    if (rec.record.length > kOutputLimit) abort();
    (void)r;
  }
  return 0;
}
