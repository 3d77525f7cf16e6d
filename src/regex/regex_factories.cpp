// CreateRegex8 and CreateRegex16: the factory pattern on the library heap, compiling at once.
#include "regex/regex_factories.h"

#include "regex/regex_object.h"

namespace qel::regex {

namespace {

// Shared body of both factories: Api picks the width, and the lambda compiles the pattern into the
// freshly created object before delivery.
template <class Api>
Result CreateRegex(const ObjectReceiver* receiver, const typename Api::Char* pattern,
                   uint32_t length, uint32_t options) {
  using Object = RegexObject<Api>;
  using Interface = RegexInterface<Api>;
  // Passes the interface's highest version and QEL_E_NOT_SUPPORTED as the refusal for receivers
  // asking beyond it.
  return CreateAndDeliver<Object, Interface>(
      receiver, Interface::kMaxVersion, QEL_E_NOT_SUPPORTED, Placement::kLibraryHeap,
      [&](Object& regex) { return regex.Compile(pattern, length, options); });
}

}  // namespace

// 8-bit units go to libpcre.
Result CreateRegex8(const ObjectReceiver* receiver, const char* pattern, uint32_t patternLength,
                    uint32_t options) {
  return CreateRegex<Pcre8>(receiver, pattern, patternLength, options);
}

// UTF-16 units go to libpcre16.
Result CreateRegex16(const ObjectReceiver* receiver, const char16_t* pattern,
                     uint32_t patternLength, uint32_t options) {
  return CreateRegex<Pcre16>(receiver, pattern, patternLength, options);
}

}  // namespace qel::regex
