#include "host/posix/line_raw_mode.h"

#include <signal.h>

#include <cerrno>

#include "host/console.h"
#include "host/host.h"
#include "host/process.h"

namespace host {
namespace {

// A door has a handful of lines at most; the table is fixed so that the
// signal path never allocates.
constexpr int kSlots = 8;

struct SavedTerminal {
  volatile sig_atomic_t armed = 0;
  int fd = -1;
  termios settings{};
};
SavedTerminal saved[kSlots];
// The exit list the restore is on; a test that swaps the process service
// gets it put on the new one too (a second restore does nothing).
Process* exit_hook_owner = nullptr;

void restore_slot(SavedTerminal& slot) {
  if (!slot.armed) return;
  slot.armed = 0;
  // TCSANOW: a peer that stopped reading must not hold the exit up, as
  // TCSADRAIN would.
  tcsetattr(slot.fd, TCSANOW, &slot.settings);
}

}  // namespace

void make_raw(termios& settings) {
  settings.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  settings.c_oflag &= ~OPOST;
  settings.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
  settings.c_cflag |= CS8 | CREAD;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
}

bool RawMode::enter(int fd, void (*extra)(termios&)) {
  restore();
  int free_slot = -1;
  for (int i = 0; i < kSlots; ++i) {
    if (!saved[i].armed) {
      free_slot = i;
      break;
    }
  }
  if (free_slot < 0) {
    errno = EMFILE;
    return false;
  }
  SavedTerminal& slot = saved[free_slot];
  if (tcgetattr(fd, &slot.settings) != 0) return false;
  termios session = slot.settings;
  make_raw(session);
  if (extra) extra(session);
  session_ = session;
  slot.fd = fd;
  slot.armed = 1;  // armed before the change, so no way out misses it
  slot_ = free_slot;
  if (exit_hook_owner != &process() && process().at_exit(&restore_all_raw_modes)) exit_hook_owner = &process();
  // A termination signal must end the door through the exit list, which
  // restores the terminal, not kill it with the terminal left raw.
  process().watch_signals();
  // The emergency slot is single; a running console holds it for its own
  // terminal, which is then not ours.
  if (console().headless()) process().set_emergency_restore(&restore_all_raw_modes);
  if (tcsetattr(fd, TCSANOW, &session) != 0) {
    const int saved_errno = errno;
    restore();
    errno = saved_errno;
    return false;
  }
  return true;
}

void RawMode::restore() {
  if (slot_ < 0) return;
  restore_slot(saved[slot_]);
  slot_ = -1;
}

void RawMode::lend() {
  if (slot_ >= 0) tcsetattr(saved[slot_].fd, TCSANOW, &saved[slot_].settings);
}

void RawMode::take_back() {
  if (slot_ >= 0) tcsetattr(saved[slot_].fd, TCSANOW, &session_);
}

void restore_all_raw_modes() {
  // Lines enter each terminal once, so the order does not matter.
  for (SavedTerminal& slot : saved) restore_slot(slot);
}

}  // namespace host
