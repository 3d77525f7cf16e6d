// NT name matching for directory queries: "*" any run, "?" any one character, and the DOS
// wildcards "<" (any run up to the last dot), ">" (any one character, or nothing at a dot or the
// end) and '"' (a dot, or nothing at the end). Case-insensitive; no escapes.
#pragma once

#include "platform/nt_types.h"

namespace qelnt {

// `pattern` must be upper-cased already (UpcaseChar); `name` is compared case-insensitively.
// False also when memory for the match state runs out.
bool NameMatchesExpression(const WCHAR* pattern, size_t patternLength, const WCHAR* name,
                           size_t nameLength);

}  // namespace qelnt
