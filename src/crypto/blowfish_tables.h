// The initial Blowfish P-array and S-boxes (the hexadecimal digits of pi after the point).
#pragma once

#include <cstdint>

namespace qel::crypto {

extern const uint32_t kBlowfishInitialP[18];
extern const uint32_t kBlowfishInitialS[4][256];

}  // namespace qel::crypto
