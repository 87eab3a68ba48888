// Kestrix: string utilities (module util).
#ifndef KESTRIX_UTIL_H
#define KESTRIX_UTIL_H

#include <stddef.h>

#include "kestrix/linkage.h"

KX_BEGIN_DECLS

// Copies at most nSizeofDest - 1 characters of pszSource, fills the rest of
// the destination with NULs, and always ends it with a NUL.
void kx_copy_text(char* pszDest, const char* pszSource, size_t nSizeofDest);

KX_END_DECLS

#endif
