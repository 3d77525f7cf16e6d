// The matching engine: no pattern and subject may crash the host, JIT code gives the
// interpreter's results, and one object may match on many threads at once.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>

#include "module/result.h"
#include "regex_helpers.h"

namespace qel::regex::testing {
namespace {

// Runs `body` on a thread with a stack of `stackBytes`.
template <class Body>
void OnThreadWithStack(size_t stackBytes, Body body) {
  // The thread gets the address of body and is joined before returning, so body outlives it.
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, stackBytes);
  pthread_t thread;
  // A lambda without captures converts to the plain function pointer that pthread_create takes.
  auto run = [](void* p) -> void* {
    (*static_cast<Body*>(p))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, &body), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

TEST(RegexEngine, DeepBacktrackingNeverCrashes) {
  // Each JIT policy runs three subject lengths twice: once on this thread's stack and once on a
  // 256 KiB thread.
  for (JitPolicy policy : {JitPolicy::kNever, JitPolicy::kAlways, JitPolicy::kLazy}) {
    Made<Pcre8> made;
    Create(made, "^(a|b)*$", 0);
    ASSERT_EQ(made.result, QEL_OK);
    made.Object()->SetJitPolicy(policy);
    auto check = [&](bool roomyStack) {
      for (size_t n : {size_t{1000}, size_t{200000}, size_t{2000000}}) {
        std::string subject(n, 'a');
        Result r = QEL_OK;
        // For 1000 'a's on the normal stack the match must succeed with 2 spans, the whole match
        // and group 1. Longer subjects or the small stack may end in QEL_E_REGEX but must not
        // crash.
        auto spans = Spans(made.regex, subject, &r);
        if (n == 1000 && roomyStack) {
          // Modest depths still work on a normal stack: the limit is not needlessly tight.
          EXPECT_EQ(r, QEL_OK);
          EXPECT_EQ(spans.size(), 2u);
        } else {
          EXPECT_TRUE(r == QEL_OK || r == QEL_E_REGEX) << std::hex << r;
        }
      }
    };
    check(true);
    OnThreadWithStack(256 * 1024, [&] { check(false); });
  }
}

// The nested quantifiers of "(a+)+$" can split the 40 'a's in exponentially many ways before the
// final 'b' fails each one. The interpreter must stop at its limit with QEL_E_REGEX.
TEST(RegexEngine, CatastrophicBacktrackingHitsTheMatchLimit) {
  Made<Pcre8> made;
  Create(made, "(a+)+$", 0);
  made.Object()->SetJitPolicy(JitPolicy::kNever);
  std::string subject(40, 'a');
  subject += 'b';
  QelRegexMatch8 records[2];
  // The nonzero fill shows that Match clears matched in both records even when it fails.
  std::memset(records, 0x5A, sizeof records);
  EXPECT_EQ(made.regex->Match(subject.data(), static_cast<uint32_t>(subject.size()), records),
            QEL_E_REGEX);
  EXPECT_EQ(records[0].matched, 0);  // nothing stale after the error
  EXPECT_EQ(records[1].matched, 0);
}

TEST(RegexEngine, JitGivesTheInterpretersResults) {
  const char* patterns[] = {"(\\d{4})-(\\d\\d)-(\\d\\d)", "^(a|b)*c", "(x)?(y)?z$", "a.b",
                            "(?i)HeLLo", "^$", "(a)|(b)|(c)"};
  // A fixed seed makes the 300 random subjects the same on every run. Every 7th subject gets a
  // date appended, so the date pattern matches at least sometimes.
  std::mt19937 rng(3);
  const char alphabet[] = "abcxyz019-\r\n";
  for (const char* pattern : patterns) {
    Made<Pcre8> interp, jit;
    Create(interp, pattern, 0);
    Create(jit, pattern, 0);
    ASSERT_EQ(interp.result, QEL_OK);
    interp.Object()->SetJitPolicy(JitPolicy::kNever);
    jit.Object()->SetJitPolicy(JitPolicy::kAlways);
    for (int i = 0; i < 300; ++i) {
      std::string subject(rng() % 40, 'a');
      for (char& c : subject) c = alphabet[rng() % (sizeof alphabet - 1)];
      if (i % 7 == 0) subject += "2024-01-31";
      Result a = QEL_OK, b = QEL_OK;
      ASSERT_EQ(Spans(interp.regex, subject, &a), Spans(jit.regex, subject, &b)) << pattern;
      ASSERT_EQ(a, b);
    }
    // After 300 matches the always-JIT object holds code and the never-JIT object holds none.
    EXPECT_TRUE(jit.Object()->HasJitCode());
    EXPECT_FALSE(interp.Object()->HasJitCode());
  }
}

TEST(RegexEngine, JitArrivesAfterAFewUsesOrOnALongSubject) {
  Made<Pcre8> made;
  Create(made, "b+", 0);
  Result r = QEL_OK;
  // One short match leaves the object interpreted. Three more, four uses in all, bring JIT code.
  Spans(made.regex, std::string("abba"), &r);
  EXPECT_FALSE(made.Object()->HasJitCode());  // one short match stays interpreted
  for (int i = 0; i < 3; ++i) Spans(made.regex, std::string("abba"), &r);
  EXPECT_TRUE(made.Object()->HasJitCode());

  Made<Pcre16> longOne;
  Create(longOne, u"b+", 0);
  std::u16string subject(20000, u'a');
  subject += u"bb";
  // A 20002-unit subject gets JIT code on its first use. The match spans units 20000 to 20002.
  EXPECT_EQ(Spans(longOne.regex, subject, &r), (std::vector<Span>{{20000, 20002}}));
  EXPECT_TRUE(longOne.Object()->HasJitCode());
}

TEST(RegexEngine, ConcurrentMatchesOnOneObject) {
  Made<Pcre8> made;
  Create(made, "(\\d+)-(\\d+)", 0);
  ASSERT_EQ(made.result, QEL_OK);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 3000; ++i) {
        // For t = 2 and i = 15 the subject is "x2-15y". Group 1 must be the single digit t, and
        // group 2 must end just before the 'y'.
        std::string subject = "x" + std::to_string(t) + "-" + std::to_string(i) + "y";
        QelRegexMatch8 records[3];
        Result r = made.regex->Match(subject.data(), static_cast<uint32_t>(subject.size()),
                                     records);
        if (r != QEL_OK || !records[0].matched || records[1].end - records[1].start != 1 ||
            *records[1].start != '0' + t || records[2].end != subject.data() + subject.size() - 1)
          ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  // The shared object holds JIT code after the 12000 concurrent matches.
  EXPECT_TRUE(made.Object()->HasJitCode());
}

}  // namespace
}  // namespace qel::regex::testing
