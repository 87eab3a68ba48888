// The pty line: a new pseudo-terminal, for tests and trials.
//
// The door holds the pty's SLAVE, the terminal end, exactly as when a BBS
// starts a door on a pty: it is put in raw mode like any terminal line, and
// carrier goes when the master closes. The MASTER is the caller's end. The
// line keeps it open until someone takes it with take_pty_master(), so the
// pty never hangs up on its own; whoever takes it owns it (closing it is the
// caller hanging up). Lowering DTR closes the slave: the master then sees
// the hang-up.
//
// Offers:
//   take_pty_master(line)  the master descriptor, once; -1 when `line` is no
//                          pty line or the master was taken already
//   pty_slave_name(line)   the slave's path (/dev/pts/N), empty for others
#pragma once

#include <string>

namespace host {

class Line;

int take_pty_master(Line& line);
std::string pty_slave_name(const Line& line);

}  // namespace host
