// String utilities (module util).
#pragma once

#include <cstddef>
#include <cstdint>

// Copies at most nSizeofDest - 1 characters of pszSource, fills the rest of
// the destination with NULs, and always ends it with a NUL.
void kx_copy_text(char* pszDest, const char* pszSource, size_t nSizeofDest);

namespace kestrix {
// Unsigned 32-bit division; either output may be null. False (outputs
// untouched) when the divisor is 0.
bool divide_u32(uint32_t* quotient, uint32_t* remainder, uint32_t dividend, uint32_t divisor);
}  // namespace kestrix
