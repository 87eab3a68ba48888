#include "host/posix/console_restore.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "host/posix/console_curses.h"

namespace host {
namespace {

// Everything the emergency restore touches, filled before it is armed.
struct EmergencyState {
  volatile sig_atomic_t armed = 0;
  int fd = -1;
  termios saved{};
  char reset[256] = {};
  size_t reset_length = 0;
};
EmergencyState emergency;

// CAN first: it cuts short any escape sequence curses was halfway through.
constexpr char kCancel[] = "\x18";
// terminfo capabilities, in the order they are sent.
constexpr const char* kResetCapabilities[] = {"rmcup", "sgr0", "cnorm", "rmkx"};

constexpr int kFatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGQUIT};

void on_fatal_signal(int signo) {
  emergency_restore();
  // The handler was reset on entry; the signal, blocked until we return,
  // then takes its default course (core dump and all).
  raise(signo);
}

}  // namespace

std::string terminal_reset_sequence() {
  std::string sequence = kCancel;
  for (const char* name : kResetCapabilities) {
    const char* value = tigetstr(name);
    if (value != nullptr && value != reinterpret_cast<char*>(-1)) sequence += value;
  }
  return sequence;
}

void arm_emergency_restore(int terminal_fd, const termios& saved, const std::string& reset_sequence) {
  emergency.armed = 0;
  emergency.fd = terminal_fd;
  emergency.saved = saved;
  emergency.reset_length = std::min(reset_sequence.size(), sizeof emergency.reset);
  std::memcpy(emergency.reset, reset_sequence.data(), emergency.reset_length);
  emergency.armed = 1;
}

void disarm_emergency_restore() { emergency.armed = 0; }

void emergency_restore() {
  if (!emergency.armed) return;
  emergency.armed = 0;
  [[maybe_unused]] ssize_t written = ::write(emergency.fd, emergency.reset, emergency.reset_length);
  tcsetattr(emergency.fd, TCSAFLUSH, &emergency.saved);
}

void restore_on_fatal_signals() {
  for (int signo : kFatalSignals) {
    struct sigaction current {};
    if (sigaction(signo, nullptr, &current) != 0) continue;
    if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO)) continue;
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(signo, &action, nullptr);
  }
}

}  // namespace host
