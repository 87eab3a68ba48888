// String utilities (module util).
#pragma once

#include <cstdint>

#include "kestrix/util.h"  // kx_copy_text

namespace kestrix {
// Unsigned 32-bit division; either output may be null. False (outputs
// untouched) when the divisor is 0.
bool divide_u32(uint32_t* quotient, uint32_t* remainder, uint32_t dividend, uint32_t divisor);
}  // namespace kestrix
