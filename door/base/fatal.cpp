#include "door/base/fatal.h"

#include <cstdio>
#include <cstdlib>

#include "door/base/control_block.h"
#include "host/host.h"
#include "host/process.h"

namespace kestrix {

void fatal_start_error(const char* message) {
  std::fputs("Critical Error [Kestrix]: ", stdout);
  std::fputs(message, stdout);
  std::fputs("\n", stdout);
  std::fflush(stdout);
  host::process().exit(kx_control.critical_errorlevel);
  std::abort();  // exit does not come back; the compiler cannot see that through the service
}

}  // namespace kestrix

void kx_critical_error(const char* message) { kestrix::fatal_start_error(message); }
