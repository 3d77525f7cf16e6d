// Wildcard matching with an explicit stack of retry points (pattern position at a star, text
// position to try next) instead of recursion, so deep patterns cannot exhaust the thread's
// stack.
//
// When the walk reaches a star, retry points left by earlier stars are dropped: the first time
// a star is reached is at the smallest text position any choice of the earlier stars can reach
// it, and the star's own retries then cover every later position, so the earlier retries could
// only repeat work. This keeps the matcher at O(pattern * text) steps where plain backtracking
// is exponential in the number of stars.
#include "text/wildcard.h"

#include "module/heap.h"
#include "platform/nt_codepage.h"

namespace qel {

namespace {

struct RetryPoint {
  uint32_t pattern;
  uint32_t text;
};

// The retry stack: a heap array that grows by half, freed when the match ends.
class RetryStack {
 public:
  RetryStack() = default;
  RetryStack(const RetryStack&) = delete;
  RetryStack& operator=(const RetryStack&) = delete;
  ~RetryStack() { HeapFree(points_); }

  bool IsEmpty() const { return size_ == 0; }
  RetryPoint Pop() { return points_[--size_]; }
  void Clear() { size_ = 0; }
  [[nodiscard]] Result Push(RetryPoint point) {
    if (size_ == capacity_) {
      uint32_t grown = capacity_ < 8 ? 8 : capacity_ + capacity_ / 2;
      auto* bigger = static_cast<RetryPoint*>(HeapAllocate(grown * sizeof(RetryPoint)));
      if (bigger == nullptr) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
      for (uint32_t i = 0; i < size_; ++i) bigger[i] = points_[i];
      HeapFree(points_);
      points_ = bigger;
      capacity_ = grown;
    }
    points_[size_++] = point;
    return QEL_OK;
  }

 private:
  RetryPoint* points_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
};

bool IsMatchAll(const char16_t* pattern, uint32_t length) {
  return (length == 1 && pattern[0] == u'*') ||
         (length == 3 && pattern[0] == u'*' && pattern[1] == u'.' && pattern[2] == u'*');
}

}  // namespace

Result WildcardMatch(const char16_t* pattern, uint32_t patternLength, const char16_t* text,
                     uint32_t textLength, bool ignoreCase, bool* matched) {
  if (IsMatchAll(pattern, patternLength)) {
    *matched = true;
    return QEL_OK;
  }
  RetryStack retries;
  uint32_t p = 0;
  uint32_t t = 0;
  for (;;) {
    bool failed;
    if (p == patternLength) {
      if (t == textLength) break;
      failed = true;
    } else if (pattern[p] == u'*') {
      if (p + 1 == patternLength) break;
      retries.Clear();
      if (t != textLength) QEL_TRY(retries.Push({p, t + 1}));
      ++p;
      continue;
    } else if (t == textLength) {
      failed = true;
    } else if (pattern[p] == u'?' || pattern[p] == text[t] ||
               (ignoreCase && RtlUpcaseUnicodeChar(pattern[p]) == RtlUpcaseUnicodeChar(text[t]))) {
      ++p;
      ++t;
      continue;
    } else {
      failed = true;
    }
    if (failed) {
      if (retries.IsEmpty()) {
        *matched = false;
        return QEL_OK;
      }
      RetryPoint r = retries.Pop();
      p = r.pattern;
      t = r.text;
    }
  }
  *matched = true;
  return QEL_OK;
}

}  // namespace qel
