// The one place the console's sources include curses: the wide-character
// interface (ncursesw) is the one they use, so it is asked for here before
// the header decides.
#pragma once

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
