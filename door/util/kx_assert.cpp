/*
 * Failure path of KX_ASSERT, entered only when its expression is false.
 */
#include "door/util/kx_assert.h"

#include <cstdio>
#include <cstdlib>

namespace kestrix {

void assertion_failed(const char* expression, const char* module, int line) {
  std::fprintf(stderr, "Assertion failed: %s, module %s, line %d\n", expression, module, line);
  // abort() need not flush streams, so this comes first.
  std::fflush(stderr);
  std::abort();
}

}  // namespace kestrix
