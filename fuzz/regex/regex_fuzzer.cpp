// Fuzzes Regex8 and Regex16: the first byte chooses the option bits and the engine, the rest
// is a pattern and a subject split at the first 0xFF byte. Every compile must either succeed
// or be refused with a code, every match must return 0 or a regex error without crashing, and
// matched ranges must lie inside the subject in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "regex/regex_factories.h"
#include "regex/regex_object.h"

namespace {

Result Deliver(void* object, void* context) {
  *static_cast<void**>(context) = object;
  return QEL_OK;
}
const ReceiverTable kTable{1, &Deliver};

template <class Api>
void Run(const typename Api::Char* pattern, uint32_t patternLength,
         const typename Api::Char* subject, uint32_t subjectLength, uint32_t options,
         qel::regex::JitPolicy policy) {
  void* object = nullptr;
  ObjectReceiver receiver{&kTable, &object, 1, {nullptr, nullptr}};
  Result r = 0;
  if constexpr (sizeof(typename Api::Char) == 1) {
    r = qel::regex::CreateRegex8(&receiver, pattern, patternLength, options);
  } else {
    r = qel::regex::CreateRegex16(&receiver, pattern, patternLength, options);
  }
  if (r < 0) {
    if (object != nullptr) std::abort();  // refused, yet delivered
    return;
  }
  auto* regex = static_cast<qel::regex::RegexInterface<Api>*>(object);
  static_cast<qel::regex::RegexObject<Api>*>(regex)->SetJitPolicy(policy);
  std::vector<typename Api::Record> records(regex->GetCaptureCount() + 1);
  for (int round = 0; round < 2; ++round) {
    r = regex->Match(subject, subjectLength, records.data());
    if (r != QEL_OK && r != QEL_E_REGEX) std::abort();
    if (r == QEL_OK) {
      for (const auto& record : records) {
        if (!record.matched) continue;
        if (record.start < subject || record.end < record.start ||
            record.end > subject + subjectLength)
          std::abort();
      }
    }
  }
  regex->Destroy(&qel::kLibraryHeap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t control = data[0];
  const uint8_t* rest = data + 1;
  const size_t restSize = size - 1;
  const uint8_t* split = static_cast<const uint8_t*>(std::memchr(rest, 0xFF, restSize));
  const size_t patternSize = split != nullptr ? static_cast<size_t>(split - rest) : restSize;
  const uint8_t* subject = split != nullptr ? split + 1 : rest + restSize;
  const size_t subjectSize = restSize - patternSize - (split != nullptr ? 1 : 0);
  const uint32_t options = control & 3;
  const auto policy = (control & 4) ? qel::regex::JitPolicy::kAlways : qel::regex::JitPolicy::kNever;
  if (control & 8) {
    std::u16string p(patternSize / 2, u'\0'), s(subjectSize / 2, u'\0');
    std::memcpy(p.data(), rest, p.size() * 2);
    std::memcpy(s.data(), subject, s.size() * 2);
    Run<qel::regex::Pcre16>(p.data(), static_cast<uint32_t>(p.size()), s.data(),
                            static_cast<uint32_t>(s.size()), options, policy);
  } else {
    Run<qel::regex::Pcre8>(reinterpret_cast<const char*>(rest), static_cast<uint32_t>(patternSize),
                           reinterpret_cast<const char*>(subject),
                           static_cast<uint32_t>(subjectSize), options, policy);
  }
  return 0;
}
