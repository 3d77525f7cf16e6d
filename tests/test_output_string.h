// An output-string record backed by a std::basic_string, for tests of operations that write
// into QelMutableStringRefBase2. It can fail its Nth Resize and offer a size hint.
#pragma once

#include <qel/qel.h>

#include <string>

namespace qel::testing {

template <class Char>
class TestOutputString {
 public:
  TestOutputString() : TestOutputString(1) {}
  explicit TestOutputString(uint32_t tableVersion) {
    table_ = {tableVersion, &ResizeThunk, &ReserveThunk, nullptr, &HintThunk};
    record_ = {&table_, this, nullptr, 0};
    Sync();
  }
  TestOutputString(const TestOutputString&) = delete;
  TestOutputString& operator=(const TestOutputString&) = delete;

  QelMutableStringRefBase2* Record() { return &record_; }
  std::basic_string<Char> Value() const { return storage_.substr(0, record_.length); }
  void Set(const std::basic_string<Char>& v) {
    storage_ = v;
    Sync();
  }

  // The Nth Resize from now fails with `code` (1 = the next one).
  void FailResizeAt(int n, Result code = QEL_E_OUT_OF_MEMORY) {
    failAt_ = n;
    failCode_ = code;
  }
  void SetHint(uint32_t length, bool exact) {
    hintLength_ = length;
    hintExact_ = exact;
  }
  int resizeCalls = 0;
  int hintCalls = 0;

 private:
  void Sync() {
    // Keep a terminator after the content, as real records do.
    storage_.reserve(storage_.size() + 1);
    record_.characters = storage_.data();
    record_.length = static_cast<uint32_t>(storage_.size());
  }
  static Result ResizeThunk(QelStringPair* pair, uint32_t n, void* context) {
    auto* self = static_cast<TestOutputString*>(context);
    ++self->resizeCalls;
    if (self->failAt_ > 0 && --self->failAt_ == 0) return self->failCode_;
    if (pair != reinterpret_cast<QelStringPair*>(&self->record_.characters)) return QEL_E_INVALID_ARGUMENT;
    self->storage_.resize(n);
    self->Sync();
    return QEL_OK;
  }
  static Result ReserveThunk(QelStringPair*, uint32_t n, void* context) {
    auto* self = static_cast<TestOutputString*>(context);
    self->storage_.reserve(n);
    self->Sync();
    return QEL_OK;
  }
  static uint32_t HintThunk(uint8_t* exact, void* context) {
    auto* self = static_cast<TestOutputString*>(context);
    ++self->hintCalls;
    *exact = self->hintExact_ ? 1 : 0;
    return self->hintLength_;
  }

  QelMutableStringTable table_;
  QelMutableStringRefBase2 record_;
  std::basic_string<Char> storage_;
  int failAt_ = 0;
  Result failCode_ = QEL_E_OUT_OF_MEMORY;
  uint32_t hintLength_ = 0;
  bool hintExact_ = false;
};

}  // namespace qel::testing
