// Regex8 (interface 13) and Regex16 (interface 14): one compiled PCRE pattern matched against
// subjects, written once over the PCRE width (pcre_api.h).
//
// Matching runs in PCRE's interpreter with a recursion limit sized to the calling thread's
// stack and a match limit, so no pattern or subject can crash the host; a limit that is hit
// is a match error. A pattern used several times, or matched against a long subject, is
// JIT-compiled once (lazily, by whichever Match gets there first) and later matches use the
// JIT code; any JIT failure other than "no match" reruns the interpreter, so results are the
// interpreter's.
#pragma once

#include <qel/qel.h>

#include <atomic>

#include "module/object_model.h"
#include "regex/pcre_api.h"

namespace qel::regex {

template <class Api>
class RegexInterface : public DestroyableInterface {
 public:
  using Char = typename Api::Char;
  using Record = typename Api::Record;
  static constexpr uint32_t kId = Api::kId;
  static constexpr uint32_t kMaxVersion = Api::kMaxVersion;

  virtual Result Compile(const Char* pattern, uint32_t length, uint32_t options) = 0;
  virtual Result Match(const Char* subject, uint32_t length, Record* records) = 0;
  virtual uint32_t GetCaptureCount() = 0;

 protected:
  ~RegexInterface() = default;
};

// The compiled pattern and what goes with it; replaced by every Compile.
template <class Api>
struct CompiledPattern {
  ~CompiledPattern();
  typename Api::Code* code = nullptr;
  uint32_t captureCount = 0;
  bool wholeSubject = false;
  std::atomic<typename Api::Extra*> jit{nullptr};
  std::atomic<uint32_t> uses{0};
  std::atomic<int> jitState{0};  // 0 not tried, 1 being built, 2 settled
};

enum class JitPolicy {
  kLazy,    // after a few uses or on a long subject
  kNever,   // interpreter only
  kAlways,  // from the first match
};

template <class Api>
class RegexObject final : public Implements<RegexInterface<Api>> {
 public:
  using Char = typename Api::Char;
  using Record = typename Api::Record;

  // Uses after which a pattern is JIT-compiled, and the subject length that does it at once.
  static constexpr uint32_t kJitAfterUses = 3;
  static constexpr uint32_t kJitSubjectLength = 8192;
  // Backtracking steps one match may take.
  static constexpr unsigned long kMatchLimit = 10000000;

  RegexObject() = default;
  ~RegexObject();

  void Destroy(const ObjectAllocator* allocator) override;
  // Replaces the pattern (see qel_regex.h); on failure the object has none.
  Result Compile(const Char* pattern, uint32_t length, uint32_t options) override;
  // Matches the whole given subject; 0 with records[0].matched = 0 when there is no match.
  Result Match(const Char* subject, uint32_t length, Record* records) override;
  uint32_t GetCaptureCount() override;

  // When JIT code is used (tests and benchmarks pin it; hosts get kLazy).
  void SetJitPolicy(JitPolicy policy) { policy_ = policy; }
  // True when the current pattern has JIT code.
  bool HasJitCode() const;

 private:
  inline __attribute__((always_inline)) int Execute(CompiledPattern<Api>& pattern, const Char* subject,
                                            int length, int* vector,
              int vectorSize, bool longSubject) const;
  __attribute__((noinline)) void BuildJit(CompiledPattern<Api>& pattern) const;

  CompiledPattern<Api>* pattern_ = nullptr;
  JitPolicy policy_ = JitPolicy::kLazy;
};

// QEL_OK when `block` is a compiled pattern of this width: right magic number, byte order and
// code-unit mode. QEL_E_REGEX otherwise.
template <class Api>
[[nodiscard]] Result CheckCompiledBlock(const void* block);

using Regex8 = RegexObject<Pcre8>;
using Regex16 = RegexObject<Pcre16>;
using Regex8Interface = RegexInterface<Pcre8>;
using Regex16Interface = RegexInterface<Pcre16>;

extern template class RegexObject<Pcre8>;
extern template class RegexObject<Pcre16>;

}  // namespace qel::regex
