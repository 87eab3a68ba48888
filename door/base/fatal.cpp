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
namespace {

// A path from a drop file or the command line may hold ESC or other
// control characters, and standard error may be the caller's terminal:
// they show as '?', the message's own line ends stay.
void shown_clean(char* line) {
  for (char* at = line; *at != '\0'; ++at) {
    const auto c = static_cast<unsigned char>(*at);
    if ((c < 0x20 && c != '\n') || c == 0x7F) *at = '?';
  }
}

}  // namespace

void fatal_start_error(const char* message) {
  // Standard error, never standard output: on a door started with its
  // standard streams as the caller's line, output is the caller's screen,
  // and the sysop would never see it. A console already drawn gives the
  // terminal back first (its last page stays), so the line shows below it
  // instead of vanishing under the curses screen.
  host::console().stop();
  char line[600];
  std::snprintf(line, sizeof line, "Critical Error [Kestrix]: %s", message);
  shown_clean(line);
  std::fputs(line, stderr);
  std::fputs("\n", stderr);
  std::fflush(stderr);
  line[std::strcspn(line, "\n")] = '\0';
  upward.log_line_anyway(line);
  host::process().exit(kx_control.critical_errorlevel);
  std::abort();  // exit does not come back; the compiler cannot see that through the service
}

}  // namespace kestrix
