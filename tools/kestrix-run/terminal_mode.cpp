/*
 * Makes one terminal raw and puts its settings back. enter saves them in static storage and sets
 * armed; restore_terminal_now acts only while armed is set and clears it first. One terminal can
 * be held at a time, so a second enter fails until the first is restored.
 */
#include "tools/kestrix-run/terminal_mode.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "host/posix/line_raw_mode.h"

namespace kestrix_run {
namespace {

volatile sig_atomic_t armed = 0;
int saved_fd = -1;
termios saved{};

void restore_at_exit() { restore_terminal_now(); }

}  // namespace

void restore_terminal_now() {
  if (!armed) return;
  armed = 0;
  tcsetattr(saved_fd, TCSANOW, &saved);
}

bool TerminalMode::enter(int fd) {
  if (armed || tcgetattr(fd, &saved) != 0) return false;
  static bool registered = false;
  if (!registered) registered = std::atexit(restore_at_exit) == 0;
  termios raw = saved;
  host::make_raw(raw);
  // Stored before armed is set, as a handler may use it from then on.
  saved_fd = fd;
  armed = 1;  // before the change, so no way out misses it
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    armed = 0;
    return false;
  }
  return true;
}

void TerminalMode::restore() { restore_terminal_now(); }

bool terminal_size(int fd, int* columns, int* rows) {
  winsize size{};
  // A terminal that reports zero columns or rows counts as having no known size.
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  *columns = size.ws_col;
  *rows = size.ws_row;
  return true;
}

}  // namespace kestrix_run
