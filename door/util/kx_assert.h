// The one assertion of the library: a precondition that callers must keep.
// A violation is a programming error; it prints the expression, the module
// and the line to the error stream and aborts the process.
//
//   KX_ASSERT("scrn", left <= right);
#pragma once

namespace kestrix {
[[noreturn]] void assertion_failed(const char* expression, const char* module, int line);
}

#define KX_ASSERT(module, expression) \
  ((expression) ? static_cast<void>(0) : ::kestrix::assertion_failed(#expression, module, __LINE__))
