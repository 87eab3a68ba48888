// Session start and end: kx_open_session, kx_close_session and
// kx_critical_error are declared in kestrix/session.h; every library
// operation calls ensure_session() (door/base/upward.h) first, so any of
// them may be a door's first call.
#pragma once

#include "door/base/upward.h"
#include "kestrix/session.h"

namespace kestrix {

// Registered with the exit list at session start.
void session_exit_hook();
// Registered with the host's signals at session start: a termination signal
// ends the session through it (session_signals.cpp).
void end_session_for_signal(int signo);

// Refuses launch mistakes with a start-up error that names the fix: a drop
// file path (-d) that names nothing, a socket (-s) that is none, a local
// session with a caller's line named.
void check_launch();

}  // namespace kestrix
