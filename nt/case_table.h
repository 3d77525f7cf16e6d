// The stand-in's Unicode case table (generated data; layout in gen_case_table.py).
#pragma once

#include <cstdint>

extern const uint16_t kUnicodeCaseTable[];
extern const uint32_t kUnicodeCaseTableUnits;
