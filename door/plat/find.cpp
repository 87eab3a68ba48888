// DOS find first / find next for the library.
//
// On DOS these went through the disk transfer address, which the library
// saved and restored around each call so that a caller's own searches were
// left alone. The host service takes the find block directly, so there is no
// shared transfer address to disturb: each search touches only its block.
#include "door/plat/plat.h"
#include "door/util/kx_assert.h"
#include "host/files.h"
#include "host/host.h"

int kx_find_first(const char* pszPath, uint8_t* pBlock, uint16_t attributes) {
  KX_ASSERT("plat", pszPath != nullptr);
  KX_ASSERT("plat", pBlock != nullptr);
  return host::files().find_first(pszPath, attributes, pBlock) == host::kDosOk ? 0 : -1;
}

int kx_find_next(uint8_t* pBlock) {
  KX_ASSERT("plat", pBlock != nullptr);
  return host::files().find_next(pBlock) == host::kDosOk ? 0 : -1;
}
