// The formatting engine and the number parsers beside the C library: FormatToBuffer against
// snprintf on the same directives (the record is a preallocated buffer, as snprintf's is), and
// ParseUnsigned/ParseDouble against strtoull/strtod on the same texts. Items per second are
// calls (formatting) or numbers (parsing).
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "format/format_engine.h"
#include "format/number_parsers.h"

namespace {

// An output record over a fixed buffer: Resize only moves the length.
struct FixedRecord {
  // All instances share one static 512-byte buffer; the record uses the object itself as callback
  // context.
  FixedRecord() { record = {&kTable, this, buffer, 0}; }
  static Result Resize(QelStringPair* pair, uint32_t n, void*) {
    // Lengths up to 511 are accepted and 512 or more fail, so at least one byte remains past the
    // text; the buffer never grows.
    if (n >= sizeof buffer) return QEL_E_BUFFER_TOO_SMALL;
    pair->length = n;
    return QEL_OK;
  }
  // Reserve succeeds without doing anything.
  static Result Reserve(QelStringPair*, uint32_t, void*) { return QEL_OK; }
  // The table's first field is 1 and it has no hint entry, so only Resize and Reserve are offered.
  static constexpr QelMutableStringTable kTable = {1, &Resize, &Reserve, nullptr, nullptr};
  QelMutableStringRefBase2 record;
  static char buffer[512];
};
char FixedRecord::buffer[512];

Result QelFormat(FixedRecord& r, const char* format, ...) {
  // The length is reset so each call starts from an empty record.
  r.record.length = 0;
  va_list ap;
  va_start(ap, format);
  Result result = qel::FormatToBuffer(0, &r.record, format, ap);
  va_end(ap);
  return result;
}

char gOut[512];
// Called through a pointer the compiler cannot see through, so it cannot turn "%s" into a copy
// or fold constant arguments: the peer is glibc's real formatter.
int (*volatile gSnprintf)(char*, size_t, const char*, ...) = &std::snprintf;

// Defines and registers a qel benchmark and a snprintf benchmark for one case. i rises every
// iteration, so arguments built from i change with each call. Passing the first output byte to
// DoNotOptimize keeps the output in use.
#define FORMAT_PAIR(Name, QelFormatText, CFormatText, ...)           \
  void BM_Qel_##Name(benchmark::State& state) {                     \
    FixedRecord r;                                                  \
    uint32_t i = 0;                                                 \
    for (auto _ : state) {                                          \
      ++i;                                                          \
      benchmark::DoNotOptimize(QelFormat(r, QelFormatText, __VA_ARGS__)); \
      benchmark::DoNotOptimize(FixedRecord::buffer[0]);             \
    }                                                               \
    state.SetItemsProcessed(state.iterations());                    \
  }                                                                 \
  BENCHMARK(BM_Qel_##Name);                                         \
  void BM_Snprintf_##Name(benchmark::State& state) {                \
    uint32_t i = 0;                                                 \
    int (*call)(char*, size_t, const char*, ...) = gSnprintf;       \
    for (auto _ : state) {                                          \
      ++i;                                                          \
      benchmark::DoNotOptimize(call(gOut, sizeof gOut, CFormatText, __VA_ARGS__)); \
      benchmark::DoNotOptimize(gOut[0]);                            \
    }                                                               \
    state.SetItemsProcessed(state.iterations());                    \
  }                                                                 \
  BENCHMARK(BM_Snprintf_##Name);

const char* const kName = "qel-engine";
// The paired formats differ only where qel writes a 64-bit unsigned as %I64u and snprintf takes
// %llu. i * 2654435761u wraps in 32 bits; for i = 1 the int cast gives -1640531535, so %d also
// formats negative values.
FORMAT_PAIR(D, "%d", "%d", static_cast<int>(i * 2654435761u))
FORMAT_PAIR(X08, "%08x", "%08x", i * 2654435761u)
FORMAT_PAIR(S, "%s", "%s", kName)
FORMAT_PAIR(S10Left, "%-10s", "%-10s", "abc")
FORMAT_PAIR(I64u, "%I64u", "%llu", static_cast<unsigned long long>(i) * 0x9E3779B97F4A7C15ull)
FORMAT_PAIR(Mixed, "id=%d name=%-12s hex=%#08x char=%c size=%I64u ratio=%.3f%%",
            "id=%d name=%-12s hex=%#08x char=%c size=%llu ratio=%.3f%%", static_cast<int>(i), kName,
            i, 'q', static_cast<unsigned long long>(i) << 20, i * 0.001)
FORMAT_PAIR(MixedNoFloat, "id=%d name=%-12s hex=%#08x char=%c size=%I64u",
            "id=%d name=%-12s hex=%#08x char=%c size=%llu", static_cast<int>(i), kName, i, 'q',
            static_cast<unsigned long long>(i) << 20)
FORMAT_PAIR(F, "%f", "%f", i * 1.25)
FORMAT_PAIR(E, "%.10e", "%.10e", i * 3.14159)
FORMAT_PAIR(G, "%g", "%g", i * 0.37)

std::vector<std::string> Numbers(bool floating) {
  // 4096 strings from a fixed-seed xorshift, built before the timed loop.
  std::vector<std::string> v;
  uint64_t x = 88172645463325252ull;
  for (int i = 0; i < 4096; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    char b[64];
    if (floating) {
      // Floating texts cycle through four shapes: three decimals, 17 significant digits, exponent
      // form near 1e-300, and a plain integer.
      switch (i % 4) {
        case 0: std::snprintf(b, sizeof b, "%.3f", static_cast<double>(x % 100000000) / 7.0); break;
        case 1: std::snprintf(b, sizeof b, "%.17g", static_cast<double>(x) / 3.0e9); break;
        case 2: std::snprintf(b, sizeof b, "%.6e", static_cast<double>(x) * 1e-300); break;
        default: std::snprintf(b, sizeof b, "%d", static_cast<int>(x % 100000)); break;
      }
    } else {
      // Shifting right by x % 60 varies the length: a shift of 0 keeps up to 20 digits, and a
      // shift of 59 leaves a value below 32.
      std::snprintf(b, sizeof b, "%llu", static_cast<unsigned long long>(x >> (x % 60)));
    }
    v.emplace_back(b);
  }
  return v;
}

void BM_Qel_ParseUnsigned(benchmark::State& state) {
  const auto numbers = Numbers(false);
  size_t i = 0;
  for (auto _ : state) {
    // Masking with 4095 cycles through the 4096 strings without a division.
    const std::string& s = numbers[i++ & 4095];
    uint64_t v;
    // Base 10. The length is passed explicitly, whereas strtoull finds the end from the
    // terminating NUL.
    benchmark::DoNotOptimize(qel::ParseUnsigned<char>(&v, s.data(), static_cast<uint32_t>(s.size()), 10, nullptr));
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Qel_ParseUnsigned);

void BM_Strtoull(benchmark::State& state) {
  const auto numbers = Numbers(false);
  size_t i = 0;
  for (auto _ : state) {
    const std::string& s = numbers[i++ & 4095];
    benchmark::DoNotOptimize(std::strtoull(s.c_str(), nullptr, 10));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Strtoull);

void BM_Qel_ParseDouble(benchmark::State& state) {
  const auto numbers = Numbers(true);
  size_t i = 0;
  for (auto _ : state) {
    const std::string& s = numbers[i++ & 4095];
    double v;
    // The same strings as BM_Strtod, given by pointer and length.
    benchmark::DoNotOptimize(qel::ParseDouble<char>(&v, s.data(), static_cast<uint32_t>(s.size()), nullptr, 0));
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Qel_ParseDouble);

void BM_Strtod(benchmark::State& state) {
  const auto numbers = Numbers(true);
  size_t i = 0;
  for (auto _ : state) {
    const std::string& s = numbers[i++ & 4095];
    benchmark::DoNotOptimize(std::strtod(s.c_str(), nullptr));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Strtod);

}  // namespace

BENCHMARK_MAIN();
