#include "door/base/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "door/base/upward.h"
#include "host/console.h"
#include "host/host.h"
#include "host/process.h"
#include "kestrix/control.h"

namespace kestrix {

void fatal_start_error(const char* message) {
  // Standard error, never standard output: on a door started with its
  // standard streams as the caller's line, output is the caller's screen,
  // and the sysop would never see it. A console already drawn gives the
  // terminal back first (its last page stays), so the line shows below it
  // instead of vanishing under the curses screen.
  host::console().stop();
  char line[600];
  std::snprintf(line, sizeof line, "Critical Error [Kestrix]: %s", message);
  std::fputs(line, stderr);
  std::fputs("\n", stderr);
  std::fflush(stderr);
  line[std::strcspn(line, "\n")] = '\0';
  upward.log_line_anyway(line);
  host::process().exit(kx_control.critical_errorlevel);
  std::abort();  // exit does not come back; the compiler cannot see that through the service
}

}  // namespace kestrix
