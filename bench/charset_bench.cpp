// Character-set conversion through interface 6 (slots 2 and 4 of libqel.so, called the way a
// host calls them) beside glibc's iconv on the same data in the same binary: UTF-8 to UTF-16
// and back on ASCII, mixed European and CJK text of 1 MiB, and ISO-8859-1 and Windows-1252 to
// UTF-16. The qel side runs twice: with a plain output record (size first, then convert) and
// with a record whose hint offers a working size (one pass). At the end a table gives each
// qel figure as a ratio of iconv's (above 1 means faster than iconv), from the best of the
// repetitions when run with --benchmark_repetitions=N.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <qel/qel.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Each generated text is about this size: AsciiText cuts to exactly 1,048,576 bytes, EuropeanText
// stops at the first separator that reaches or passes it, and CjkText ends a few bytes under it.
constexpr size_t kTextBytes = 1 << 20;

// ------------------------------------------------------------------ test data
void PutUtf8(std::string& s, uint32_t c) {
  // Encodes one code point as UTF-8 in one to three bytes, so it takes only values below 0x10000;
  // every code point the generators here pass is below that. Example: 0xE9 gives 0xC3 0xA9, that
  // is 0xC0 | 0x3 and then 0x80 | 0x29.
  if (c < 0x80) {
    s.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    s.push_back(static_cast<char>(0xC0 | c >> 6));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    // Three-byte form for 0x800 and up; 0x4E00, for instance, gives 0xE4 0xB8 0x80.
    s.push_back(static_cast<char>(0xE0 | c >> 12));
    s.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string AsciiText() {
  static const char* kWords[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog",
                                 "archive", "stream", "registry", "value", "library", "path"};
  // A fixed seed makes every run measure the same text. All the words are pure ASCII, and about
  // one word in twelve is followed by a full stop and a newline instead of a space.
  std::mt19937 rng(1);
  std::string s;
  while (s.size() < kTextBytes) {
    s += kWords[rng() % 14];
    s += rng() % 12 == 0 ? ".\n" : " ";
  }
  // The last word usually overshoots, so the text is cut back to exactly kTextBytes; this may
  // split a word but never a character.
  s.resize(kTextBytes);
  return s;
}

// Words of French, German, Spanish and Polish text: mostly ASCII letters with two-byte
// accented letters and the odd three-byte punctuation.
std::string EuropeanText(bool latin1Only) {
  // Words are UTF-16 literals written out as UTF-8 through PutUtf8. Words with a unit at or above
  // 0x100 have no ISO-8859-1 form.
  static const char16_t* kWords[] = {
      u"d\u00E9j\u00E0", u"fa\u00E7ade", u"\u00FCber", u"Stra\u00DFe", u"Gr\u00FC\u00DFe",
      u"se\u00F1or", u"ma\u00F1ana", u"caf\u00E9", u"na\u00EFve", u"und", u"der", u"les",
      u"el", u"une", u"\u00E9t\u00E9", u"M\u00E4dchen", u"K\u00F6nig", u"a\u00F1o",
      u"w\u0142a\u015Bnie", u"\u017C\u00F3\u0142w", u"zażółć", u"dzie\u0144", u"\u201Equote\u201C",
      u"10\u20AC", u"text", u"with", u"words"};
  std::mt19937 rng(2);
  std::string s;
  while (s.size() < kTextBytes) {
    const char16_t* w = kWords[rng() % (sizeof kWords / sizeof kWords[0])];
    bool fits = true;
    // fits stays true only if every unit of the word is below 0x100. With latin1Only, other words
    // are skipped and a new word is drawn, so that text converts to ISO-8859-1 byte for byte.
    for (const char16_t* p = w; *p; ++p) fits &= *p < 0x100;
    if (latin1Only && !fits) continue;
    for (const char16_t* p = w; *p; ++p) PutUtf8(s, *p);
    // Every word is followed by a separator, a comma and space one time in ten.
    s += rng() % 10 == 0 ? ", " : " ";
  }
  while ((static_cast<unsigned char>(s.back()) & 0xC0) == 0x80 || static_cast<unsigned char>(s.back()) >= 0xC0) s.pop_back();
  return s;
}

std::string CjkText() {
  // Seed 3. A draw of 0 writes 0x3002, 1 writes 0xFF0C, 2 writes a space, and anything else writes
  // a code point from 0x4E00 to 0x9DFF. Every one of these except the space takes three bytes in
  // UTF-8, and the text is trimmed three bytes at a time until it is at most kTextBytes - 3 long.
  std::mt19937 rng(3);
  std::string s;
  while (s.size() < kTextBytes) {
    uint32_t r = rng() % 20;
    if (r == 0) {
      PutUtf8(s, 0x3002);
    } else if (r == 1) {
      PutUtf8(s, 0xFF0C);
    } else if (r == 2) {
      s += ' ';
    } else {
      PutUtf8(s, 0x4E00 + rng() % 0x5000);
    }
  }
  while (s.size() > kTextBytes - 3) s.resize(s.size() - 3);
  return s;
}

// ------------------------------------------------------------------ iconv
std::string IconvConvert(const char* from, const char* to, const std::string& in) {
  // One-shot conversion that prepares inputs before any timing. The output is sized at four bytes
  // per input byte; for example, 1 MiB of ASCII becomes 2 MiB of UTF-16LE.
  iconv_t cd = iconv_open(to, from);
  std::string out(in.size() * 4, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  // dstLeft is the part of the buffer iconv left unused, so the string ends at the last byte
  // written.
  out.resize(out.size() - dstLeft);
  return out;
}

void RunIconv(benchmark::State& state, const char* from, const char* to, const std::string& in) {
  // The converter and the output buffer are set up once, so the timed loop holds only the
  // conversion. The buffer has four output bytes per input byte, as in IconvConvert.
  iconv_t cd = iconv_open(to, from);
  std::vector<char> out(in.size() * 4);
  for (auto _ : state) {
    // The all-null call resets the converter's shift state, so each iteration starts as a fresh
    // conversion.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // (size_t)-1 is iconv's failure return.
    if (r == static_cast<size_t>(-1)) state.SkipWithError("iconv failed");
    benchmark::DoNotOptimize(out.data());
  }
  iconv_close(cd);
  // Counts input bytes. That is 1 MiB per iteration for the UTF-8 texts, and twice the unit count
  // for the UTF-16LE inputs.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

// ------------------------------------------------------------------ qel through libqel.so
QelStringServices* gStrings;

// Output record passed to slots 2 and 4. table and ref form what the slot receives, with the
// Record itself as the callback context. storage holds the characters, elementSize is 2 for UTF-16
// and 1 for bytes, and hint is what RecordHint returns (0 for a plain record).
struct Record {
  QelMutableStringTable table;
  QelMutableStringRefBase2 ref;
  std::vector<char> storage;
  uint32_t elementSize;
  uint32_t hint;
};

// Resize callback. It makes sure storage holds n elements plus one more, then sets the length to
// n. Storage only grows, by half again, and characters is repointed after each reallocation.
// Example: n = 1000 with elementSize 2 needs 2002 bytes; if storage held 1000 bytes, it becomes
// 3003.
Result RecordResize(QelStringPair* pair, uint32_t n, void* context) {
  auto* r = static_cast<Record*>(context);
  size_t bytes = (static_cast<size_t>(n) + 1) * r->elementSize;
  if (bytes > r->storage.size()) {
    r->storage.resize(bytes + bytes / 2);
    pair->characters = r->storage.data();
  }
  pair->length = n;
  return QEL_OK;
}
// Reserve accepts any request without allocating; only Resize grows storage.
Result RecordReserve(QelStringPair*, uint32_t, void*) { return QEL_OK; }
// Returns the working size stored in the record and marks it as not exact.
uint32_t RecordHint(uint8_t* exact, void* context) {
  *exact = 0;
  return static_cast<Record*>(context)->hint;
}

// The table's first field is 2 for a hinted record and 1 for a plain one; both tables carry
// RecordHint in the last entry. ref holds the addresses of r, r.table and the preallocated
// storage, so r must not move after this call.
void InitRecord(Record& r, uint32_t elementSize, uint32_t hint, size_t capacityBytes) {
  r.table = {hint != 0 ? 2u : 1u, &RecordResize, &RecordReserve, nullptr, &RecordHint};
  r.storage.assign(capacityBytes, 0);
  r.ref = {&r.table, &r, r.storage.data(), 0};
  r.elementSize = elementSize;
  r.hint = hint;
}

// Bytes to UTF-16 through slot 2; `hint` 0 for a plain record, else the working size offered.
void RunToUtf16(benchmark::State& state, const std::string& in, uint32_t encoding, bool hinted) {
  Record r;
  // Storage is 2 bytes per input byte plus 64. In valid UTF-8, each input byte yields at most one
  // UTF-16 unit, and the single-byte encodings yield exactly one. The hint offers in.size() units.
  // For the 1 MiB ASCII text, storage is 2,097,216 bytes.
  InitRecord(r, 2, hinted ? static_cast<uint32_t>(in.size()) : 0, in.size() * 2 + 64);
  // The slot is looked up once, so the loop times only the call itself.
  auto slot = QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_TO_UTF16, QelToUtf16Fn);
  for (auto _ : state) {
    // Every iteration converts into the same record, whose storage persists between calls.
    Result res = slot(gStrings, &r.ref, reinterpret_cast<const uint8_t*>(in.data()),
                      static_cast<uint32_t>(in.size()), encoding);
    if (res < 0) state.SkipWithError("ToUtf16 failed");
    benchmark::DoNotOptimize(r.ref.characters);
  }
  // Counts input bytes, the same measure RunIconv uses for the byte-encoded inputs.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}

// UTF-16 to UTF-8 through slot 4; bytes counted are those of the UTF-8 text (the same measure
// as the other direction, so the figures compare).
void RunFromUtf16(benchmark::State& state, const std::u16string& in, size_t utf8Bytes,
                  bool hinted) {
  Record r;
  // One byte per element. A UTF-16 unit becomes at most three UTF-8 bytes, so storage is three
  // bytes per unit plus 64, and the hint offers the same three per unit.
  InitRecord(r, 1, hinted ? static_cast<uint32_t>(in.size() * 3) : 0, in.size() * 3 + 64);
  auto slot = QEL_FACET_SLOT(gStrings, QEL_STRING_SLOT_FROM_UTF16, QelFromUtf16Fn);
  for (auto _ : state) {
    // The last argument names the target encoding: 4, the value RegisterAll passes for UTF-8 input
    // in the other direction.
    Result res = slot(gStrings, &r.ref, in.data(), static_cast<uint32_t>(in.size()), 4);
    if (res < 0) state.SkipWithError("FromUtf16 failed");
    benchmark::DoNotOptimize(r.ref.characters);
  }
  // utf8Bytes is the length of the UTF-8 text, e.g. 1,048,576 for the ASCII text, whose UTF-16
  // form has as many units.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * utf8Bytes));
}

// Built once, on first use of Data(). Both latin1Only calls use the same seed and so give the same
// text. It is converted once to ISO-8859-1, and once to CP1252 with three bytes appended before
// conversion.
struct Texts {
  std::string ascii = AsciiText();
  std::string european = EuropeanText(false);
  std::string cjk = CjkText();
  std::string latin1 = IconvConvert("UTF-8", "ISO-8859-1", EuropeanText(true));
  std::string cp1252 = IconvConvert("UTF-8", "CP1252", EuropeanText(true) + "\xE2\x82\xAC");
};
const Texts& Data() {
  // A function-local static: the texts are generated on the first call, which RegisterAll makes
  // before any benchmark runs, so generation is never timed.
  static const Texts texts;
  return texts;
}
// Reads iconv's UTF-16LE bytes as char16_t units; halving the byte count gives the unit count,
// e.g. 2 MiB of bytes for the ASCII text gives 1,048,576 units.
std::u16string Utf16Of(const std::string& utf8) {
  std::string le = IconvConvert("UTF-8", "UTF-16LE", utf8);
  return std::u16string(reinterpret_cast<const char16_t*>(le.data()), le.size() / 2);
}

void RegisterAll() {
  struct Named {
    const char* name;
    const std::string* text;
  };
  // A static array of pointers into the Data() texts, which live for the whole program, so the
  // lambdas can capture plain pointers.
  static const Named kUtf8[] = {{"ascii", &Data().ascii},
                                {"european", &Data().european},
                                {"cjk", &Data().cjk}};
  // Each text gets six benchmarks: iconv, plain qel and hinted qel in each direction.
  for (const Named& n : kUtf8) {
    const std::string* text = n.text;
    benchmark::RegisterBenchmark((std::string("utf8_to_utf16/") + n.name + "/iconv").c_str(),
                                 [text](benchmark::State& s) { RunIconv(s, "UTF-8", "UTF-16LE", *text); });
    // 4 is the encoding value this program passes for UTF-8 input; below, 1 goes with the
    // ISO-8859-1 input and 0 with the CP1252 one, each beside its iconv peer.
    benchmark::RegisterBenchmark((std::string("utf8_to_utf16/") + n.name + "/qel").c_str(),
                                 [text](benchmark::State& s) { RunToUtf16(s, *text, 4, false); });
    benchmark::RegisterBenchmark((std::string("utf8_to_utf16/") + n.name + "/qel_hint").c_str(),
                                 [text](benchmark::State& s) { RunToUtf16(s, *text, 4, true); });
    // The UTF-16 copies are built here, outside timing, and left on the heap because the
    // registered lambdas use them for the rest of the run.
    auto* wide = new std::u16string(Utf16Of(*text));
    // The same units as raw bytes, for iconv's UTF-16LE input.
    std::string* le = new std::string(reinterpret_cast<const char*>(wide->data()), wide->size() * 2);
    // The qel figures in this direction count the UTF-8 length, e.g. 1 MiB for the ASCII text
    // rather than its 2 MiB of UTF-16.
    size_t bytes = text->size();
    benchmark::RegisterBenchmark((std::string("utf16_to_utf8/") + n.name + "/iconv").c_str(),
                                 [le](benchmark::State& s) {
                                   RunIconv(s, "UTF-16LE", "UTF-8", *le);
                                 });
    benchmark::RegisterBenchmark((std::string("utf16_to_utf8/") + n.name + "/qel").c_str(),
                                 [wide, bytes](benchmark::State& s) { RunFromUtf16(s, *wide, bytes, false); });
    benchmark::RegisterBenchmark((std::string("utf16_to_utf8/") + n.name + "/qel_hint").c_str(),
                                 [wide, bytes](benchmark::State& s) { RunFromUtf16(s, *wide, bytes, true); });
  }
  // iconv reports bytes of its input; so do these (1 byte per character).
  const std::string* latin1 = &Data().latin1;
  const std::string* cp1252 = &Data().cp1252;
  // Single-byte inputs are converted only towards UTF-16. Each case runs iconv, plain qel and
  // hinted qel on the same bytes.
  benchmark::RegisterBenchmark("latin1_to_utf16/european/iconv", [latin1](benchmark::State& s) {
    RunIconv(s, "ISO-8859-1", "UTF-16LE", *latin1);
  });
  benchmark::RegisterBenchmark("latin1_to_utf16/european/qel", [latin1](benchmark::State& s) {
    RunToUtf16(s, *latin1, 1, false);
  });
  benchmark::RegisterBenchmark("latin1_to_utf16/european/qel_hint", [latin1](benchmark::State& s) {
    RunToUtf16(s, *latin1, 1, true);
  });
  benchmark::RegisterBenchmark("cp1252_to_utf16/european/iconv", [cp1252](benchmark::State& s) {
    RunIconv(s, "CP1252", "UTF-16LE", *cp1252);
  });
  benchmark::RegisterBenchmark("cp1252_to_utf16/european/qel", [cp1252](benchmark::State& s) {
    RunToUtf16(s, *cp1252, 0, false);
  });
  benchmark::RegisterBenchmark("cp1252_to_utf16/european/qel_hint", [cp1252](benchmark::State& s) {
    RunToUtf16(s, *cp1252, 0, true);
  });
}

// Console output as usual, plus a closing table of qel / iconv throughput ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Prints each batch as usual, then keeps the highest bytes_per_second seen for each run name;
  // Finalize reads these after every benchmark has reported.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With --benchmark_repetitions the best repetition counts: on a shared machine the
    // slower ones measure the neighbours.
    for (const Run& run : runs) {
      // Aggregate rows such as the mean or median of repetitions are skipped, so only real
      // repetitions compete for best.
      if (run.run_type == Run::RT_Aggregate) continue;
      auto it = run.counters.find("bytes_per_second");
      // A run that set no bytes processed has no such counter and stays out of the table.
      if (it == run.counters.end()) continue;
      // operator[] inserts 0 for a new name, so the first positive rate replaces it.
      double& best = rates_[run.run_name.str()];
      if (it->second.value > best) best = it->second.value;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-28s %10s %10s %10s %10s\n", "case", "iconv MB/s", "qel MB/s", "ratio",
                "hint ratio");
    // std::map iterates in name order, so rows come out sorted. Each row is keyed on an /iconv run
    // and picks up its /qel and /qel_hint siblings.
    for (const auto& [name, rate] : rates_) {
      const std::string suffix = "/iconv";
      // Only names ending in /iconv start a row; the size test keeps the start position passed to
      // compare from going below zero.
      if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
      std::string base = name.substr(0, name.size() - suffix.size());
      // A missing qel run reads as 0, so its ratio prints as 0.00. count is checked first because
      // operator[] would insert the name.
      double qel = rates_.count(base + "/qel") ? rates_[base + "/qel"] : 0;
      double hint = rates_.count(base + "/qel_hint") ? rates_[base + "/qel_hint"] : 0;
      // Rates are divided by 1e6 to give decimal MB/s. A ratio of 1.50 means qel reached 750 MB/s
      // where iconv reached 500 MB/s.
      std::printf("%-28s %10.0f %10.0f %10.2f %10.2f\n", base.c_str(), rate / 1e6, qel / 1e6,
                  qel / rate, hint / rate);
    }
  }

 private:
  // Best bytes per second per run name; ReportRuns fills it and Finalize reads it.
  std::map<std::string, double> rates_;
};

// Receiver callback: stores the delivered object pointer where the receiver's context points,
// which here is gStrings.
Result DeliverInto(void* object, void* context) {
  *static_cast<void**>(context) = object;
  return QEL_OK;
}

}  // namespace

int main(int argc, char** argv) {
  QelRootObject* root = nullptr;
  QelClassId id = QEL_CLASS_ID_EXACT;
  // The module is initialized before the root object is requested. Any failure exits with 1 before
  // anything is registered.
  if (QelModuleInit() < 0 || GetQelObject(id, &root) < 0) return 1;
  // A one-entry receiver table; through DeliverInto, GetStringServices writes the services pointer
  // into gStrings.
  static const ReceiverTable kTable = {1, &DeliverInto};
  ObjectReceiver receiver = {&kTable, &gStrings, QEL_STRING_SERVICES_MAX_VERSION, {nullptr, nullptr}};
  // gStrings must be set before any RunToUtf16 or RunFromUtf16 runs. Registration comes next and
  // also generates every input before benchmark::Initialize parses the flags.
  if (root->table->GetStringServices(root, &receiver) < 0) return 1;
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  // This reporter prints the console output plus the closing ratio table.
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // The root is released before the module is finished, the reverse of the order they were set up.
  root->table->Release(root);
  QelModuleFinish();
  return 0;
}
