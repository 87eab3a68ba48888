// kx_copy_text: the bounded copy that every fixed text field of the library
// is filled with. The whole destination is written (the tail with NULs), so
// a record that is later written to disk carries no stale bytes.
#include <cstring>

#include "door/util/kx_assert.h"
#include "door/util/util.h"

void kx_copy_text(char* pszDest, const char* pszSource, size_t nSizeofDest) {
  KX_ASSERT("util", pszDest != nullptr);
  KX_ASSERT("util", pszSource != nullptr);
  KX_ASSERT("util", nSizeofDest > 0);
  const size_t length = strnlen(pszSource, nSizeofDest - 1);
  std::memcpy(pszDest, pszSource, length);
  std::memset(pszDest + length, 0, nSizeofDest - length);
}
