/*
 * Prints the operation's name to stderr, then aborts, so callers never resume.
 */
#include "door/pending/pending.h"

#include <cstdio>
#include <cstdlib>

namespace kestrix {

void not_built_yet(const char* operation) {
  std::fprintf(stderr, "Kestrix: %s is not built yet\n", operation);
  std::abort();
}

}  // namespace kestrix
