// The root object's creating operations for regular expressions (slots 10 and 11).
#pragma once

#include <qel/qel.h>

namespace qel::regex {

// Checks the receiver (version above 1: QEL_E_NOT_SUPPORTED), creates the object on the
// library heap, compiles the pattern and delivers the object; a compile failure is returned
// and nothing is delivered.
[[nodiscard]] Result CreateRegex8(const ObjectReceiver* receiver, const char* pattern,
                                  uint32_t patternLength, uint32_t options);
[[nodiscard]] Result CreateRegex16(const ObjectReceiver* receiver, const char16_t* pattern,
                                   uint32_t patternLength, uint32_t options);

}  // namespace qel::regex
