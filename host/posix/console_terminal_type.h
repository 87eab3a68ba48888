// Console terminal type: the terminal description curses is opened with.
//
// TERM names the sysop's terminal. When this machine has no description
// for it (a new terminal whose entry is not installed, or TERM unset), the
// console does not give up and run headless: it opens the first of a few
// common descriptions that is installed, and says so on standard error,
// since nearly every terminal in use understands their sequences.
//
// Offers: open_console_screen(), which opens curses on a terminal's output
// and input and reports the fallback.
#pragma once

#include <cstdio>

#include "host/posix/console_curses.h"

namespace host {

// Tried in this order when TERM names nothing known.
inline constexpr const char* kFallbackTerminalTypes[] = {"xterm-256color", "xterm", "vt100"};

// curses on `output` and `input` for `term` (may be null or empty), or for
// the first fallback that exists, with a note on `notes` naming both. Null
// when none can be opened.
SCREEN* open_console_screen(const char* term, std::FILE* output, std::FILE* input, std::FILE* notes);

}  // namespace host
