// Console attach: the sysop's end of a console served on a socket.
//
// attach_console() shows a running door's console in this terminal with
// the same painter, layout and key decoder as a console on the door's own
// terminal, and sends every key to the door, the sysop keys included.
// Ctrl-] detaches and leaves the door running. A program the sysop starts
// (Alt-J) runs here, in this terminal, while the door's application waits
// for it; the door still watches its caller, and when it ends meanwhile
// this terminal says so at once and the attach ends with the program. The
// attacher sleeps until the door, a key, a resize or a signal wakes it, and
// its memory does not grow with the terminal's size (console_size.h). The
// terminal is put back on every way out: detaching, the door ending, the
// connection breaking, a termination signal, a crash.
//
// The target is a node number, a socket's path, or empty: the only door
// running, or, with several, a choice from their list.
//
// list_consoles() prints the running doors: node, caller, minutes left and
// since when.
//
// Both return the process's exit status: 0, or 1 when there was nothing to
// attach to or the door refused.
#pragma once

#include <string>

namespace host {

// The detach key: Ctrl-], as telnet clients have it; no door key uses it.
constexpr unsigned char kDetachCharacter = 0x1D;

int attach_console(const std::string& target);
int list_consoles();

}  // namespace host
