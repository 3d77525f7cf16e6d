// The two PCRE 8.x libraries behind one shape, so the regex code is written once: Pcre8 for
// 8-bit code units (libpcre), Pcre16 for UTF-16 code units (libpcre16).
#pragma once

#include <pcre.h>
#include <qel/qel.h>

namespace qel::regex {

// Static wrappers over libpcre whose types (Char, Code, Extra, Record) and calls let RegexObject
// and the factory be written once for both widths; Pcre16 mirrors every member.
struct Pcre8 {
  using Char = char;
  using Code = pcre;
  using Extra = pcre_extra;
  using Record = QelRegexMatch8;
  // The interface id, and the highest interface version the factory will deliver through
  // RegexInterface::kMaxVersion.
  static constexpr uint32_t kId = QEL_IID_REGEX8;
  static constexpr uint32_t kMaxVersion = QEL_REGEX8_MAX_VERSION;

  // PCRE's error text and offset are dropped, so a null result is the only failure sign, which
  // CompileCopy turns into QEL_E_MALFORMED. The pattern must be zero-terminated; null tables
  // select PCRE's built-in ones.
  static Code* Compile(const Char* pattern, int options) {
    const char* error = nullptr;
    int offset = 0;
    return pcre_compile(pattern, options, &error, &offset, nullptr);
  }
  // Always starts at offset 0 with no per-call options. The result is the number of offset pairs
  // set, 0 when the vector was too small for all groups, or a negative PCRE error such as
  // PCRE_ERROR_NOMATCH.
  static int Exec(const Code* code, const Extra* extra, const Char* subject, int length,
                  int* vector, int vectorSize) {
    return pcre_exec(code, extra, subject, length, 0, 0, vector, vectorSize);
  }
  using JitStack = pcre_jit_stack;
  static JitStack* AllocateJitStack(int start, int max) { return pcre_jit_stack_alloc(start, max); }
  static void FreeJitStack(JitStack* stack) { pcre_jit_stack_free(stack); }
  // The JIT fast path: no argument checks (the caller has made them), same results. Needs a
  // JIT stack of its own.
  static int JitExec(const Code* code, const Extra* extra, const Char* subject, int length,
                     int* vector, int vectorSize, JitStack* stack) {
    return pcre_jit_exec(code, extra, subject, length, 0, 0, vector, vectorSize, stack);
  }
  // No study data is passed, so the answer is about the compiled code alone; a negative result
  // means the block is not a valid compiled pattern of this width.
  static int FullInfo(const Code* code, int what, void* where) {
    return pcre_fullinfo(code, nullptr, what, where);
  }
  // Null when studying fails or gives nothing; the error text is discarded.
  static Extra* StudyJit(const Code* code) {
    const char* error = nullptr;
    return pcre_study(code, PCRE_STUDY_JIT_COMPILE, &error);
  }
  // 1 only when JIT code was actually produced; a failed query also yields 0, so BuildJit frees
  // such study data and keeps using the interpreter.
  static int JitInfo(const Code* code, const Extra* extra) {
    int jit = 0;
    return pcre_fullinfo(code, extra, PCRE_INFO_JIT, &jit) == 0 ? jit : 0;
  }
  static void FreeStudy(Extra* extra) { pcre_free_study(extra); }
  static void Free(Code* code) { pcre_free(code); }
  // PCRE's documented query for the stack its interpreter uses per recursion.
  static int FrameSize() { return -pcre_exec(nullptr, nullptr, nullptr, -999, -999, 0, nullptr, 0); }
};

struct Pcre16 {
  using Char = char16_t;
  using Code = pcre16;
  using Extra = pcre16_extra;
  using Record = QelRegexMatch16;
  static constexpr uint32_t kId = QEL_IID_REGEX16;
  static constexpr uint32_t kMaxVersion = QEL_REGEX16_MAX_VERSION;

  // Reinterprets char16_t text as PCRE's 16-bit units, which both are, so no conversion or copy
  // takes place.
  static PCRE_SPTR16 Units(const Char* p) { return reinterpret_cast<PCRE_SPTR16>(p); }
  static Code* Compile(const Char* pattern, int options) {
    const char* error = nullptr;
    int offset = 0, code = 0;
    // The extra error-code output of compile2 is read and then ignored like the message.
    return pcre16_compile2(Units(pattern), options, &code, &error, &offset, nullptr);
  }
  static int Exec(const Code* code, const Extra* extra, const Char* subject, int length,
                  int* vector, int vectorSize) {
    return pcre16_exec(code, extra, Units(subject), length, 0, 0, vector, vectorSize);
  }
  using JitStack = pcre16_jit_stack;
  static JitStack* AllocateJitStack(int start, int max) {
    return pcre16_jit_stack_alloc(start, max);
  }
  static void FreeJitStack(JitStack* stack) { pcre16_jit_stack_free(stack); }
  static int JitExec(const Code* code, const Extra* extra, const Char* subject, int length,
                     int* vector, int vectorSize, JitStack* stack) {
    return pcre16_jit_exec(code, extra, Units(subject), length, 0, 0, vector, vectorSize, stack);
  }
  static int FullInfo(const Code* code, int what, void* where) {
    return pcre16_fullinfo(code, nullptr, what, where);
  }
  static Extra* StudyJit(const Code* code) {
    const char* error = nullptr;
    return pcre16_study(code, PCRE_STUDY_JIT_COMPILE, &error);
  }
  static int JitInfo(const Code* code, const Extra* extra) {
    int jit = 0;
    return pcre16_fullinfo(code, extra, PCRE_INFO_JIT, &jit) == 0 ? jit : 0;
  }
  static void FreeStudy(Extra* extra) { pcre16_free_study(extra); }
  static void Free(Code* code) { pcre16_free(code); }
  static int FrameSize() {
    return -pcre16_exec(nullptr, nullptr, nullptr, -999, -999, 0, nullptr, 0);
  }
};

}  // namespace qel::regex
