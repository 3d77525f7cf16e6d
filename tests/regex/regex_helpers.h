// Shared helpers of the regex tests: making objects through the creating operation and
// turning match records into offsets.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../crypto/test_receiver.h"
#include "regex/regex_factories.h"
#include "regex/regex_object.h"

namespace qel::regex::testing {

// A group as {start offset, end offset}, or {-1, -1} when it took no part.
using Span = std::pair<int, int>;

template <class Api>
struct Made {
  RegexInterface<Api>* regex = nullptr;
  Result result = QEL_OK;
  ~Made() {
    if (regex != nullptr) regex->Destroy(&kLibraryHeap);
  }
  RegexObject<Api>* Object() { return static_cast<RegexObject<Api>*>(regex); }
};

inline void Create(Made<Pcre8>& made, const std::string& pattern, uint32_t options) {
  qel::testing::TestReceiver receiver;
  made.result = CreateRegex8(receiver.Get(), pattern.data(),
                             static_cast<uint32_t>(pattern.size()), options);
  made.regex = receiver.Object<Regex8Interface>();
}
inline void Create(Made<Pcre16>& made, const std::u16string& pattern, uint32_t options) {
  qel::testing::TestReceiver receiver;
  made.result = CreateRegex16(receiver.Get(), pattern.data(),
                              static_cast<uint32_t>(pattern.size()), options);
  made.regex = receiver.Object<Regex16Interface>();
}

// Matches and returns the spans of every group (empty vector for no match); `result` gets
// Match's code.
template <class Api, class String>
std::vector<Span> Spans(RegexInterface<Api>* regex, const String& subject, Result* result) {
  std::vector<typename Api::Record> records(regex->GetCaptureCount() + 1);
  for (auto& r : records) r = {0xCC, {0, 0, 0}, subject.data(), subject.data()};  // stale data
  *result = regex->Match(subject.data(), static_cast<uint32_t>(subject.size()), records.data());
  std::vector<Span> spans;
  if (*result < 0 || !records[0].matched) {
    for (auto& r : records) EXPECT_EQ(r.matched, 0);  // no stale data, even after an error
    return spans;
  }
  for (auto& r : records) {
    if (!r.matched) {
      spans.emplace_back(-1, -1);
    } else {
      spans.emplace_back(static_cast<int>(r.start - subject.data()),
                         static_cast<int>(r.end - subject.data()));
    }
  }
  return spans;
}

}  // namespace qel::regex::testing
