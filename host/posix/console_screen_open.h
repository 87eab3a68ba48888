// Console screen open: curses on the sysop's terminal, set up the way the
// console draws and reads (raw keys, no echo, no delay, colours), for the
// door's own terminal and for `tarnwell --attach` alike.
//
// TERM names the sysop's terminal. When this machine has no description
// for it (a new terminal whose entry is not installed, or TERM unset), the
// console does not give up and run headless: it opens the first of a few
// common descriptions that is installed, and says so in a note
// (host/notes.h), since nearly every terminal in use understands their
// sequences.
//
// Offers: open_console_screen(), which opens curses on a terminal's output
// and input and reports the fallback, and start_curses_console(), which
// does the rest of the set-up on standard input and output.
#pragma once

#include <cstdio>

#include "host/posix/console_curses.h"
#include "host/posix/console_palette.h"

namespace host {

// Tried in this order when TERM names nothing known.
inline constexpr const char* kFallbackTerminalTypes[] = {"xterm-256color", "xterm", "vt100"};

// curses on `output` and `input` for `term` (may be null or empty), or for
// the first fallback that exists, with a note naming both. Null when none
// can be opened.
SCREEN* open_console_screen(const char* term, std::FILE* output, std::FILE* input);

struct CursesConsole {
  SCREEN* screen = nullptr;
  ColourScheme scheme;
  bool unicode = true;  // the locale is UTF-8
};

// Takes the locale from the environment, opens curses on standard output
// and input for `term` (see above), of the terminal's size clamped
// (console_size.h), and sets the modes and colour pairs. False when no
// terminal description can be opened.
bool start_curses_console(const char* term, CursesConsole* console);

}  // namespace host
