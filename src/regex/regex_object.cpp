// Compile and Match of both regex widths.
#include "regex/regex_object.h"

#include <climits>
#include <cstring>
#include <new>

#include "module/heap.h"
#include "module/result.h"
#include "regex/pattern_rules.h"
#include "regex/stack_budget.h"

namespace qel::regex {

namespace {

// Always set: ^ and $ at every line, . matches line ends, every line-end sequence counts, and
// UTF never switched on by the pattern.
constexpr int kBaseOptions = PCRE_MULTILINE | PCRE_DOTALL | PCRE_NEWLINE_ANY | PCRE_NEVER_UTF;

// Vectors of this many integers live on the stack; longer ones on the heap.
constexpr uint32_t kStackVector = 48;

// "\A(?:" and ")\z": the whole-subject wrapper.
constexpr char kWrapHead[] = "\\A(?:";
constexpr char kWrapTail[] = ")\\z";
constexpr uint32_t kWrapHeadLength = sizeof kWrapHead - 1;
constexpr uint32_t kWrapTailLength = sizeof kWrapTail - 1;

// Patterns up to this many units are copied on the stack; longer ones on the heap.
constexpr uint32_t kStackPatternUnits = 256;

// Writes the zero-terminated (and, with `wrap`, wrapped) copy of a pattern into `copy`.
template <class Char>
void FillCopy(Char* copy, const Char* pattern, uint32_t length, bool wrap) {
  Char* p = copy;
  if (wrap)
    for (uint32_t i = 0; i < kWrapHeadLength; ++i) *p++ = static_cast<Char>(kWrapHead[i]);
  if (length != 0) std::memcpy(p, pattern, length * sizeof(Char));
  p += length;
  if (wrap)
    for (uint32_t i = 0; i < kWrapTailLength; ++i) *p++ = static_cast<Char>(kWrapTail[i]);
  *p = 0;
}

template <class Api>
typename Api::Code* CompileCopy(const typename Api::Char* pattern, uint32_t length, bool wrap,
                                int options, Result* failure) {
  using Char = typename Api::Char;
  const uint64_t units = uint64_t{length} + 1 + (wrap ? kWrapHeadLength + kWrapTailLength : 0);
  Char onStack[kStackPatternUnits];
  Char* copy = onStack;
  if (units > kStackPatternUnits) {
    copy = units * sizeof(Char) > UINT32_MAX
               ? nullptr
               : static_cast<Char*>(HeapAllocate(static_cast<size_t>(units * sizeof(Char))));
    if (copy == nullptr) {
      *failure = QEL_FAIL(QEL_E_OUT_OF_MEMORY);
      return nullptr;
    }
  }
  FillCopy(copy, pattern, length, wrap);
  typename Api::Code* code = Api::Compile(copy, options);
  if (copy != onStack) HeapFree(copy);
  if (code == nullptr) *failure = QEL_FAIL(QEL_E_MALFORMED);
  return code;
}

// JIT code runs on a stack block of its own, one per thread and width, made on the thread's
// first JIT match and freed when the thread ends. It may grow to kJitStackMax; a match that
// needs more fails with PCRE_ERROR_JIT_STACKLIMIT and goes to the interpreter.
constexpr int kJitStackStart = 32 * 1024;
constexpr int kJitStackMax = 1024 * 1024;

template <class Api>
class ThreadJitStack {
 public:
  ~ThreadJitStack() {
    if (stack_ != nullptr) Api::FreeJitStack(stack_);
  }
  // Null when it cannot be made (the interpreter is used then).
  typename Api::JitStack* Get() {
    if (stack_ == nullptr && !failed_) {
      stack_ = Api::AllocateJitStack(kJitStackStart, kJitStackMax);
      failed_ = stack_ == nullptr;
    }
    return stack_;
  }

 private:
  typename Api::JitStack* stack_ = nullptr;
  bool failed_ = false;
};

template <class Api>
typename Api::JitStack* ThisThreadJitStack() {
  // Function-local: as a thread_local variable template its destructor was seen not to run
  // at thread exit (g++ 12), leaking each thread's stack.
  thread_local ThreadJitStack<Api> stack;
  return stack.Get();
}

template <class Api>
int FrameSize() {
  static const int size = Api::FrameSize();
  return size > 0 ? size : 1024;
}

}  // namespace

template <class Api>
CompiledPattern<Api>::~CompiledPattern() {
  if (auto* extra = jit.load()) Api::FreeStudy(extra);
  if (code != nullptr) Api::Free(code);
}

template <class Api>
Result CheckCompiledBlock(const void* block) {
  // pcre_fullinfo checks exactly the magic number, its byte order and the code-unit mode.
  int count = 0;
  if (block == nullptr ||
      Api::FullInfo(static_cast<const typename Api::Code*>(block), PCRE_INFO_CAPTURECOUNT,
                    &count) < 0)
    return QEL_FAIL(QEL_E_REGEX);
  return QEL_OK;
}
template Result CheckCompiledBlock<Pcre8>(const void*);
template Result CheckCompiledBlock<Pcre16>(const void*);

template <class Api>
RegexObject<Api>::~RegexObject() {
  HeapDelete(pattern_);
}

template <class Api>
void RegexObject<Api>::Destroy(const ObjectAllocator* allocator) {
  DestroyObject(this, allocator);
}

template <class Api>
Result RegexObject<Api>::Compile(const Char* pattern, uint32_t length, uint32_t options) {
  auto* fresh = HeapNew<CompiledPattern<Api>>();
  if (fresh == nullptr) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
  HeapDelete(pattern_);
  pattern_ = nullptr;

  Result r = QEL_OK;
  if (pattern == nullptr && length != 0) r = QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (r >= 0) r = CheckPatternRules(pattern, length);
  const bool whole = (options & QEL_REGEX_WHOLE_SUBJECT) != 0;
  const int pcreOptions = kBaseOptions | ((options & QEL_REGEX_CASE_INSENSITIVE) ? PCRE_CASELESS : 0);
  // The wrapper must not be escapable: a pattern that does not compile by itself (say
  // "a)|.*(?:") could close the wrapper's group and reopen one, so it is refused unwrapped.
  if (r >= 0 && whole) {
    if (auto* alone = CompileCopy<Api>(pattern, length, false, pcreOptions, &r)) Api::Free(alone);
  }
  typename Api::Code* code = nullptr;
  if (r >= 0) code = CompileCopy<Api>(pattern, length, whole, pcreOptions, &r);
  if (r >= 0) {
    // pcre_fullinfo checks the magic number, its byte order and the code-unit mode before it
    // answers, so this is CheckCompiledBlock and the capture count in one call.
    int count = 0;
    if (Api::FullInfo(code, PCRE_INFO_CAPTURECOUNT, &count) < 0) r = QEL_FAIL(QEL_E_REGEX);
    fresh->captureCount = static_cast<uint32_t>(count);
  }
  if (r < 0) {
    if (code != nullptr) Api::Free(code);
    HeapDelete(fresh);
    return r;
  }
  fresh->code = code;
  fresh->wholeSubject = whole;
  pattern_ = fresh;
  return QEL_OK;
}

template <class Api>
uint32_t RegexObject<Api>::GetCaptureCount() {
  return pattern_ == nullptr ? 0 : pattern_->captureCount;
}

template <class Api>
bool RegexObject<Api>::HasJitCode() const {
  return pattern_ != nullptr && pattern_->jit.load(std::memory_order_acquire) != nullptr;
}

template <class Api>
void RegexObject<Api>::BuildJit(CompiledPattern<Api>& pattern) const {
  int expected = 0;
  if (!pattern.jitState.compare_exchange_strong(expected, 1)) return;  // another thread has it
  typename Api::Extra* extra = Api::StudyJit(pattern.code);
  if (extra != nullptr && Api::JitInfo(pattern.code, extra) != 1) {
    Api::FreeStudy(extra);
    extra = nullptr;
  }
  if (extra != nullptr) {
    extra->flags |= PCRE_EXTRA_MATCH_LIMIT;
    extra->match_limit = kMatchLimit;
    pattern.jit.store(extra, std::memory_order_release);
  }
  pattern.jitState.store(2);
}

template <class Api>
int RegexObject<Api>::Execute(CompiledPattern<Api>& pattern, const Char* subject, int length,
                              int* vector, int vectorSize, bool longSubject) const {
  typename Api::Extra* jit = pattern.jit.load(std::memory_order_acquire);
  if (jit == nullptr && policy_ != JitPolicy::kNever && pattern.jitState.load() == 0) {
    const uint32_t uses = pattern.uses.fetch_add(1, std::memory_order_relaxed) + 1;
    if (policy_ == JitPolicy::kAlways || uses >= kJitAfterUses || longSubject) {
      BuildJit(pattern);
      jit = pattern.jit.load(std::memory_order_acquire);
    }
  }
  if (jit != nullptr && policy_ != JitPolicy::kNever) {
    // The JIT code runs on a stack of its own with a hard limit, so it cannot overflow the
    // thread's; when it runs out (or fails otherwise) the interpreter decides.
    if (typename Api::JitStack* stack = ThisThreadJitStack<Api>()) {
      const int rc = Api::JitExec(pattern.code, jit, subject, length, vector, vectorSize, stack);
      if (rc >= 0 || rc == PCRE_ERROR_NOMATCH) return rc;
    }
  }
  typename Api::Extra limits;
  std::memset(&limits, 0, sizeof limits);
  limits.flags = PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
  limits.match_limit = kMatchLimit;
  limits.match_limit_recursion = RecursionLimitForThisThread(static_cast<uint32_t>(FrameSize<Api>()));
  return Api::Exec(pattern.code, &limits, subject, length, vector, vectorSize);
}

template <class Api>
Result RegexObject<Api>::Match(const Char* subject, uint32_t length, Record* records) {
  CompiledPattern<Api>* pattern = pattern_;
  if (pattern == nullptr) return QEL_FAIL(QEL_E_REGEX);
  if (records == nullptr || (subject == nullptr && length != 0))
    return QEL_FAIL(QEL_E_INVALID_ARGUMENT);
  if (length > static_cast<uint32_t>(INT_MAX)) return QEL_FAIL(QEL_E_REGEX);
  // PCRE refuses a null subject even when it is empty; it gets a stand-in, but the records
  // still point into the caller's view (all offsets are 0 then), so start - subject stays 0.
  static const Char kEmpty[1] = {0};
  const Char* const view = subject;
  if (subject == nullptr) subject = kEmpty;

  const uint32_t groups = pattern->captureCount + 1;
  const uint32_t vectorSize = groups * 3;
  int stackVector[kStackVector];
  int* vector = stackVector;
  if (vectorSize > kStackVector) {
    vector = new (std::nothrow) int[vectorSize];
    if (vector == nullptr) return QEL_FAIL(QEL_E_OUT_OF_MEMORY);
  }
  // No need to preset the vector: PCRE marks unset groups below its result with -1, and
  // groups at and above the result are not read.

  int rc = Execute(*pattern, subject, static_cast<int>(length), vector,
                   static_cast<int>(vectorSize), length >= kJitSubjectLength);
  // A verb such as (*ACCEPT) can end a match early, before the wrapper's \z; such a match
  // does not cover the subject, so under the whole-subject option it is no match.
  if (rc >= 0 && pattern->wholeSubject && static_cast<uint32_t>(vector[1]) != length)
    rc = PCRE_ERROR_NOMATCH;

  // A matching error (a limit, say) fills no record, so like "no match" it marks them all
  // as not matched: a host that reads them anyway finds nothing stale.
  Result r = QEL_OK;
  if (rc < 0 && rc != PCRE_ERROR_NOMATCH) r = QEL_FAIL(QEL_E_REGEX);
  const uint32_t filled = rc < 0 ? 0 : (rc == 0 ? groups : static_cast<uint32_t>(rc));
  for (uint32_t i = 0; i < filled; ++i) {
    Record& record = records[i];
    const int start = vector[2 * i];
    if (start >= 0) {
      record.matched = 1;
      record.start = view == nullptr ? view : view + start;
      record.end = view == nullptr ? view : view + vector[2 * i + 1];
    } else {
      record.matched = 0;
      record.start = record.end = nullptr;
    }
  }
  for (uint32_t i = filled; i < groups; ++i) {
    records[i].matched = 0;
    records[i].start = records[i].end = nullptr;
  }
  if (vector != stackVector) delete[] vector;
  return r;
}

template class RegexObject<Pcre8>;
template class RegexObject<Pcre16>;

}  // namespace qel::regex
