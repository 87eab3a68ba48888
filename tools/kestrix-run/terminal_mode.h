// Your terminal as the caller's: raw while the door runs, as it was on every
// way out.
//
// Principles of operation (after tmux and picocom): the settings are saved
// once, a copy is made raw (host::make_raw: 8-bit clean, no echo, no signal
// keys, so Ctrl-C reaches the door) and restored when the trial ends, at
// process exit and from the termination signals' handler; every restore
// after the first does nothing. The saved settings live in static storage
// that the signal path reads with async-signal-safe calls only.
//
// Offers: TerminalMode, terminal_size
#pragma once

namespace kestrix_run {

class TerminalMode {
 public:
  ~TerminalMode() { restore(); }
  // Makes `fd` raw; false when it is no terminal.
  bool enter(int fd);
  void restore();
};

// The terminal's columns and rows; false when `fd` is none.
bool terminal_size(int fd, int* columns, int* rows);

// Async-signal-safe: what a fatal signal's handler runs before it goes.
void restore_terminal_now();

}  // namespace kestrix_run
