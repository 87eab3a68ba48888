// String utilities (module util).
#pragma once

#include <cstddef>

// Copies at most nSizeofDest - 1 characters of pszSource, fills the rest of
// the destination with NULs, and always ends it with a NUL.
void kx_copy_text(char* pszDest, const char* pszSource, size_t nSizeofDest);
