// Helpers for the formatting tests: argument word lists built by hand, a recording TextWriter
// and ASCII widening.
#pragma once

#include <qel/qel.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qel::testing {

// Argument words as an i386 va_list lays them out.
class Words {
 public:
  Words& I(int32_t v) { return U(static_cast<uint32_t>(v)); }
  Words& U(uint32_t v) {
    words_.push_back(v);
    return *this;
  }
  Words& L(uint64_t v) {
    words_.push_back(static_cast<uint32_t>(v));
    words_.push_back(static_cast<uint32_t>(v >> 32));
    return *this;
  }
  Words& D(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return L(bits);
  }
  Words& P(const void* p) { return U(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p))); }
  const void* Data() const { return words_.empty() ? nullptr : words_.data(); }
  size_t Count() const { return words_.size(); }

 private:
  std::vector<uint32_t> words_;
};

// A TextWriter that records every piece and can fail its Nth Write.
template <class Char>
class RecordingWriter {
 public:
  RecordingWriter() : object_{{&kTable}, this} {}
  RecordingWriter(const RecordingWriter&) = delete;
  RecordingWriter& operator=(const RecordingWriter&) = delete;
  TextWriter* Writer() { return &object_.writer; }
  std::basic_string<Char> Text() const {
    std::basic_string<Char> all;
    for (const auto& p : pieces) all += p;
    return all;
  }
  void FailWriteAt(int n, Result code) {
    failAt_ = n;
    failCode_ = code;
  }
  std::vector<std::basic_string<Char>> pieces;
  int writes = 0;

 private:
  struct Object {
    TextWriter writer;
    RecordingWriter* self;
  };
  static Result WriteThunk(TextWriter* w, const void* begin, const void* end) {
    auto* self = reinterpret_cast<Object*>(w)->self;
    ++self->writes;
    if (self->failAt_ > 0 && --self->failAt_ == 0) return self->failCode_;
    self->pieces.emplace_back(static_cast<const Char*>(begin), static_cast<const Char*>(end));
    return 5;  // positive results are not failures
  }
  static constexpr TextWriterTable kTable = {&WriteThunk};
  Object object_;
  int failAt_ = 0;
  Result failCode_ = 0;
};

inline std::u16string Widen(const std::string& s) {
  std::u16string w;
  for (unsigned char c : s) w.push_back(c);
  return w;
}

}  // namespace qel::testing
