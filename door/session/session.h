// Session start and end.
//
// kx_open_session starts the session once (two phases around the
// configuration reader); every library operation calls ensure_session()
// (door/base/upward.h) first, so any of them may be a door's first call.
// kx_close_session ends it: time settled, drop file written back, log
// closed, line hung up when asked, screen restored, port closed, process
// ended with the errorlevel.
#pragma once

#include <cstdint>

#include "door/base/upward.h"

void kx_open_session();
void kx_close_session(uint8_t errorlevel, uint8_t hang_up);
// Fixes the session's outcome before a last screen or wait: from then on an
// ending the application does not ask for (carrier lost, the time or the
// inactivity limit, the sysop's hang-up, lock-out or return to the BBS, a
// termination signal) still ends the session at once, but with `errorlevel`
// and `hang_up` (a sysop's lock-out still takes the caller's security), and
// the log says what happened in one line before its closing line. A later
// call chooses again; the application's own kx_close_session ends with what
// it passes. Starts the session if needed; the choice lasts until the
// session ends.
void kx_choose_outcome(uint8_t errorlevel, uint8_t hang_up);
// A start-up error the door cannot get past (a bad command line, say):
// the "Critical Error [Kestrix]: " line with `message` (which ends in its
// own "\n" and may add a second line) and the exit with
// critical_errorlevel.
[[noreturn]] void kx_critical_error(const char* message);

namespace kestrix {

// Registered with the exit list at session start.
void session_exit_hook();
// Registered with the host's signals at session start: a termination signal
// ends the session through it (session_signals.cpp).
void end_session_for_signal(int signo);

}  // namespace kestrix
