// WideString: the library's small-buffer UTF-16 string (16 units inline, growth by half).
#pragma once

#include "util/small_string.h"

namespace qel {

using WideString = SmallString<char16_t, true>;

}  // namespace qel
