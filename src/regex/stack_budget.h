// How deep PCRE's interpreter may recurse on the calling thread. The interpreter recurses on
// the C stack, once per backtracking point, so a pattern such as ^(a|b)*$ over a long subject
// would otherwise overflow the stack and crash the host; the limit turns that into a match
// error instead.
#pragma once

#include <cstdint>

namespace qel::regex {

// The recursion limit for an interpreter whose frames take `frameSize` bytes, sized to the
// stack left below the caller on this thread minus a reserve. At least 1.
uint32_t RecursionLimitForThisThread(uint32_t frameSize);

}  // namespace qel::regex
