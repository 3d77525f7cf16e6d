// NarrowString: the library's small-buffer 8-bit string (16 bytes inline, exact growth).
#pragma once

#include "util/small_string.h"

namespace qel {

using NarrowString = SmallString<char, false>;

}  // namespace qel
