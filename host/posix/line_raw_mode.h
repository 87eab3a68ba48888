// Raw mode: a terminal line's settings, changed for the session and put
// back on every way out.
//
// A line that is a terminal (a serial device, or stdio on the pty a BBS
// started the door on) must be 8-bit clean: no echo, no CR/LF translation,
// no signal or flow-control characters. RawMode saves the settings once,
// changes a copy, and restores the saved ones at restore(), at its
// destruction, at process exit (host::process().at_exit; entering also
// installs the termination-signal watch, so that SIGINT, SIGTERM and SIGHUP
// end the door through the exit list) and, where no
// console owns the emergency slot, when a second termination signal cuts
// the orderly exit short. Every restore after the first does nothing.
//
// The saved settings live in a fixed table that the emergency restore reads
// with async-signal-safe calls only (tcsetattr).
//
// Offers:
//   make_raw(termios&)       the session settings, applied to a copy
//   RawMode                  enter(fd, extra) / restore(), one per descriptor,
//                            and lend() / take_back() around a child program
//   restore_all_raw_modes()  what the exit list and the emergency path run
#pragma once

#include <termios.h>

namespace host {

// 8 data bits, no parity, reads that return what is there; leaves the rate,
// CLOCAL and the flow-control wires alone.
void make_raw(termios& settings);

class RawMode {
 public:
  RawMode() = default;
  ~RawMode() { restore(); }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

  // Saves `fd`'s settings and applies make_raw() and then `extra` (a line
  // kind's own settings, may be null). False with errno set when `fd` is
  // not a terminal or the table is full.
  bool enter(int fd, void (*extra)(termios&) = nullptr);
  // Puts the saved settings back; harmless when not entered or repeated.
  void restore();
  bool active() const { return slot_ >= 0; }
  // Around a child program: the saved settings for the child, then the
  // session's again. The saved ones stay what they were at enter(), so a
  // child that leaves the terminal changed does not change what the door
  // restores at the end. Harmless when not entered.
  void lend();
  void take_back();

 private:
  int slot_ = -1;
  termios session_{};
};

// Restores every terminal still in raw mode. Async-signal-safe.
void restore_all_raw_modes();

}  // namespace host
