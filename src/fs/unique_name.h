// Unique names ("nvl-" and an identifier's text, 40 characters) and temporary file names
// (a unique name and ".tmp", 44 characters).
#pragma once

#include "util/output_string.h"

namespace qel {

inline constexpr uint32_t kUniqueNameLength = 40;
inline constexpr uint32_t kTempFileNameLength = 44;

// Replaces the output with a fresh unique name.
[[nodiscard]] Result MakeUniqueName(OutputText16& out);
// Replaces the output with a fresh temporary file name.
[[nodiscard]] Result MakeTempFileName(OutputText16& out);

uint32_t UniqueNameSlotLength(QelStringServices*);
Result UniqueNameSlotMake(QelStringServices*, QelMutableStringRefBase2* out);

}  // namespace qel
