#include "host/posix/console_size.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/posix/console_curses.h"

namespace host {
namespace {

volatile sig_atomic_t resized = 0;
int resize_pipe[2] = {-1, -1};

void on_resize(int) {
  const int saved = errno;
  resized = 1;
  if (resize_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(resize_pipe[1], &byte, 1);
  }
  errno = saved;
}

bool terminal_size(ConsoleSize* size) {
  winsize window{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) != 0 || window.ws_row == 0 || window.ws_col == 0) return false;
  size->height = window.ws_row;
  size->width = window.ws_col;
  return true;
}

}  // namespace

ConsoleSize clamp_console_size(ConsoleSize terminal) {
  return {std::clamp(terminal.height, 0, kMostConsoleRows), std::clamp(terminal.width, 0, kMostConsoleColumns)};
}

void watch_console_size() {
  use_env(FALSE);
  if (resize_pipe[0] >= 0) return;
  if (pipe2(resize_pipe, O_CLOEXEC | O_NONBLOCK) != 0) resize_pipe[0] = resize_pipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = on_resize;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
}

bool apply_console_size() {
  ConsoleSize size;
  if (!terminal_size(&size)) return false;
  const ConsoleSize told = clamp_console_size(size);
  if (told.height != LINES || told.width != COLS) resize_term(told.height, told.width);
  return true;
}

bool take_console_resize() {
  if (!resized) return false;
  resized = 0;
  char bytes[64];
  while (resize_pipe[0] >= 0 && ::read(resize_pipe[0], bytes, sizeof bytes) > 0) {
  }
  apply_console_size();
  return true;
}

int console_resize_fd() { return resize_pipe[0]; }

}  // namespace host
