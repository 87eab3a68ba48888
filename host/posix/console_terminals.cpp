#include "host/posix/console_terminals.h"

#include <termios.h>
#include <unistd.h>

#include "host/posix/line_io.h"
#include "host/posix/line_registry.h"

namespace host {

bool is_console_terminal(int fd) {
  if (fd < 0 || isatty(fd) != 1) return false;
  for (int console_fd : {STDIN_FILENO, STDOUT_FILENO}) {
    if (isatty(console_fd) == 1 && same_file(fd, console_fd)) return true;
  }
  // The controlling terminal (/dev/tty), which a BBS's pty is even when
  // the standard streams were moved elsewhere. A descriptor opened on
  // /dev/tty itself shows that name's device, not the terminal's, so ask
  // the terminal instead: it names a session only to its own processes.
  return tcgetsid(fd) != -1;
}

bool caller_line_on_console_terminal() { return any_line_on(&is_console_terminal); }

}  // namespace host
