// The console's terminals, and whether the caller is on one of them.
//
// The sysop's console draws on standard input and output when they are a
// terminal. A BBS that starts a door on a pty gives it that pty as its
// standard streams and its controlling terminal, and the pty is the
// caller's: the console must then neither draw there nor read sysop keys
// from it. That is decided by device identity (the same terminal device
// behind two descriptors), never by what a drop file says.
//
// Offers:
//   is_console_terminal()            fd is the terminal of standard input,
//                                    standard output or /dev/tty
//   caller_line_on_console_terminal() an open caller's line is on one of
//                                    them
#pragma once

namespace host {

bool is_console_terminal(int fd);
bool caller_line_on_console_terminal();

}  // namespace host
