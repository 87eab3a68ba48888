// Door launch: the caller's line the pocket BBS sets up, and the door
// started on it as a BBS daemon starts one.
//
// The kinds of line:
//   stdio   a new pty; the door gets its terminal end as standard input and
//           output and as its controlling terminal (a session of its own),
//           in the pty's default settings; the pocket BBS keeps the master
//   socket  a connected loopback TCP pair; the door inherits one end as
//           descriptor Trial::socket_fd, the pocket BBS keeps the other
//   tcp     a listening loopback port; the door connects to it and the
//           pocket BBS takes the one connection
// In every kind the door has no terminal of the pocket BBS's: it starts in a
// new session, and what it writes to standard error (and, off stdio, to
// standard output) comes back on a pipe for the report. A door that cannot
// be started is reported from the child through a pipe that closes on exec.
//
// Offers: CallerLine, open_caller_line, start_door, accept_door_connection
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tools/kestrix-run/trial.h"

namespace kestrix_run {

struct CallerLine {
  Io io = Io::kStdio;
  int caller_fd = -1;  // the pocket BBS's end; -1 for tcp until the door connects
  int door_fd = -1;    // socket: the door's end, closed here once it is started
  int listener = -1;   // tcp
  int port = 0;        // tcp
  std::string pty_name;  // stdio: the terminal end's path
  CallerLine() = default;
  CallerLine(const CallerLine&) = delete;
  CallerLine& operator=(const CallerLine&) = delete;
  ~CallerLine();
};

bool open_caller_line(Io io, int columns, int rows, CallerLine* line, std::string* error);

struct DoorProcess {
  pid_t pid = -1;
  int notes_fd = -1;  // the door's standard error (and output off stdio)
};

// Starts `command` in `directory` with `environment` (NAME=value entries
// added to this process's own). False with *error when it could not start;
// *exec_failed then says whether the door itself could not be run (127).
bool start_door(const std::vector<std::string>& command, const std::string& directory,
                const std::vector<std::string>& environment, int socket_fd, CallerLine* line, DoorProcess* door,
                std::string* error, bool* exec_failed);

// tcp: takes the door's connection when one is waiting; true once it has.
bool accept_door_connection(CallerLine* line);

}  // namespace kestrix_run
