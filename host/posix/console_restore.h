// Console restore: putting the terminal back when the orderly way is cut off.
//
// The console normally restores the terminal through curses (stop() on the
// exit list). Two ways out skip that: a second termination signal while the
// exit list runs, and a fatal signal (an assertion's abort, a crash). For
// those the console arms, in advance, an emergency restore that only uses
// async-signal-safe calls: tcsetattr() with the settings saved before
// curses changed them, and one write() of the terminal's reset sequences
// (leave the alternate screen, normal attributes, visible cursor, keypad
// off), prepared while the console started.
//
// Offers:
//   terminal_reset_sequence()    the reset sequences of the current curses terminal
//   arm_emergency_restore(...)   saves what the restore needs
//   disarm_emergency_restore()   after the orderly restore
//   emergency_restore()          the restore itself; safe in a signal handler
//   restore_on_fatal_signals()   runs it before SIGABRT, SIGSEGV... take their
//                                default course (only where no one else
//                                handles them, e.g. a sanitizer)
#pragma once

#include <termios.h>

#include <string>

namespace host {

std::string terminal_reset_sequence();

void arm_emergency_restore(int terminal_fd, const termios& saved, const std::string& reset_sequence);
void disarm_emergency_restore();
void emergency_restore();

void restore_on_fatal_signals();

}  // namespace host
