// The relay: the call itself, from the door's start to its end.
//
// Principles of operation. One loop, one poll: the caller's line, your
// standard input, the door's notes pipe and the signal pipe (SIGCHLD,
// SIGWINCH and the termination signals, written there by their handlers).
// The door's bytes go to standard output, through the caller's side of
// telnet when the line carries it and from CP437 to UTF-8 when your
// terminal wants it; what you type (or the script types) goes the other
// way, UTF-8 made CP437, 0xFF doubled on telnet. What is typed before the
// door has shown anything waits until it has (a door empties its input as
// it starts). Nothing blocks on the door: typed bytes wait in a queue, and
// standard input is not read while the queue is long.
//
// The call ends when the door ends: what it still sent is read for at
// most kDrainSeconds, then the line is closed. Hanging up (Ctrl-] at a
// terminal, the script, --timeout, or a termination signal sent to
// kestrix-run) closes the pocket BBS's end, which the door sees as carrier
// lost; a door still there kHangUpGraceSeconds later is sent SIGHUP, as a
// BBS does, and one still there after as long again is killed (at once
// when a second termination signal comes).
//
// Offers: RelaySettings, CallEnd, install_signal_pipe, relay_call
#pragma once

#include <string>

#include "tools/kestrix-run/caller_script.h"
#include "tools/kestrix-run/door_launch.h"

namespace kestrix_run {

constexpr double kDrainSeconds = 2;
constexpr double kHangUpGraceSeconds = 10;
// The door's notes kept for the report.
constexpr size_t kNotesKept = 64 * 1024;

struct RelaySettings {
  bool terminal = false;    // standard input is your terminal
  bool read_input = true;   // relay standard input (no script)
  bool convert = false;     // your terminal is UTF-8
  bool telnet = false;
  int columns = 80, rows = 25;
  int timeout_seconds = 0;
  CallerScript* script = nullptr;
};

struct CallEnd {
  int status = 0;          // as waitpid gives it
  std::string hung_up_by;  // empty: the door ended the call
  bool signalled = false;  // the pocket BBS had to signal the door
  std::string notes;       // the door's standard error
  bool notes_cut = false;
};

// Before the door starts, so no SIGCHLD is missed.
void install_signal_pipe();
CallEnd relay_call(CallerLine& line, const DoorProcess& door, const RelaySettings& settings);

}  // namespace kestrix_run
