// Regex8 Match beside bare PCRE: a pattern used many times against pcre_exec with a
// JIT-studied pattern, and a compile followed by one match against pcre_compile + pcre_exec
// in the interpreter. Compare items_per_second (matches) of each pair.
#include <benchmark/benchmark.h>
#include <pcre.h>

#include <string>

#include "../tests/crypto/test_receiver.h"
#include "regex/regex_factories.h"
#include "regex/regex_object.h"

namespace {

// Six capture groups (date, then time after a 'T' or a space), so a match fills seven ranges
// counting the whole match; the pattern has no dot and no anchors.
const char kPattern[] = "(\\d{4})-(\\d{2})-(\\d{2})[T ](\\d{2}):(\\d{2}):(\\d{2})";

const std::string& Subject() {
  static const std::string subject =
      "event logged by the scheduler at 2026-12-12 17:21:39 after the nightly run";
  return subject;
}

// Option bits 0; the length leaves out the array's terminating zero.
qel::regex::Regex8Interface* Make() {
  qel::testing::TestReceiver receiver;
  (void)qel::regex::CreateRegex8(receiver.Get(), kPattern, sizeof kPattern - 1, 0);
  return receiver.Object<qel::regex::Regex8Interface>();
}

void MatchReusedQel(benchmark::State& state) {
  auto* re = Make();
  // One record for the whole match plus one per capture group.
  QelRegexMatch8 records[7];
  for (auto _ : state) {
    (void)re->Match(Subject().data(), static_cast<uint32_t>(Subject().size()), records);
    benchmark::DoNotOptimize(records);
  }
  // Destroyed after the loop so that only Match is timed.
  re->Destroy(&qel::kLibraryHeap);
  state.SetItemsProcessed(state.iterations());
  // Bytes per iteration are the subject's length, so the two reused benchmarks report comparable
  // throughput.
  state.SetBytesProcessed(state.iterations() * Subject().size());
}
BENCHMARK(MatchReusedQel);

void MatchReusedPcreJit(benchmark::State& state) {
  const char* error = nullptr;
  int offset = 0;
  pcre* code = pcre_compile(kPattern, PCRE_MULTILINE | PCRE_DOTALL | PCRE_NEWLINE_ANY, &error,
                            &offset, nullptr);
  // The JIT study happens once, outside the timed loop, like the compile above it.
  pcre_extra* extra = pcre_study(code, PCRE_STUDY_JIT_COMPILE, &error);
  // PCRE wants three ints per pair: 7 pairs × 3 = 21, with the first 14 holding start and end
  // offsets.
  int vector[21];
  for (auto _ : state) {
    benchmark::DoNotOptimize(pcre_exec(code, extra, Subject().data(),
                                       static_cast<int>(Subject().size()), 0, 0, vector, 21));
  }
  pcre_free_study(extra);
  pcre_free(code);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * Subject().size());
}
BENCHMARK(MatchReusedPcreJit);

void CompileAndMatchOnceQel(benchmark::State& state) {
  QelRegexMatch8 records[7];
  for (auto _ : state) {
    // Every iteration creates, matches and destroys, so one item counts a full compile plus one
    // match.
    auto* re = Make();
    (void)re->Match(Subject().data(), static_cast<uint32_t>(Subject().size()), records);
    benchmark::DoNotOptimize(records);
    re->Destroy(&qel::kLibraryHeap);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CompileAndMatchOnceQel);

void CompileAndMatchOncePcre(benchmark::State& state) {
  int vector[21];
  for (auto _ : state) {
    const char* error = nullptr;
    int offset = 0;
    pcre* code = pcre_compile(kPattern, PCRE_MULTILINE | PCRE_DOTALL | PCRE_NEWLINE_ANY, &error,
                              &offset, nullptr);
    // A null extra block means no study data, so pcre_exec runs the interpreter.
    benchmark::DoNotOptimize(pcre_exec(code, nullptr, Subject().data(),
                                       static_cast<int>(Subject().size()), 0, 0, vector, 21));
    pcre_free(code);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CompileAndMatchOncePcre);

}  // namespace

BENCHMARK_MAIN();
