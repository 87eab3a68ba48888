// Attach program: the program a door has the attached console run for the
// sysop (Alt-J), on the attaching terminal.
//
// The program starts and the attacher does not sit in a wait for it: it
// keeps reading the door, which goes on watching its caller and may end
// meanwhile (carrier lost, time up, an idle caller), and tells the sysop so
// while the program still runs. SIGCHLD writes a byte to the wake
// descriptor given to watch_program_ends(), so the attacher's one poll()
// learns when the program has ended. While it runs, Ctrl-C and Ctrl-\ are
// the program's: the attacher ignores SIGINT and SIGQUIT until it ends.
//
// Offers: watch_program_ends() and AttachProgram.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "host/posix/console_wire.h"

namespace host {

// From now on SIGCHLD wakes a poll() on the other end of `wake_fd`.
void watch_program_ends(int wake_fd);

class AttachProgram {
 public:
  // Starts `path` with `arguments` (argv, element 0 the name; empty: the
  // path), its termination signals back at their defaults. False, with
  // outcome->dos_error set and a line on standard error, when it cannot.
  bool start(const std::string& path, const std::vector<std::string>& arguments, ShellOutcome* outcome);
  bool running() const { return child_ > 0; }
  // True once the program has ended (or none runs), with its exit code in
  // *outcome; never waits.
  bool finished(ShellOutcome* outcome);

 private:
  pid_t child_ = -1;
  struct sigaction saved_int_ {};
  struct sigaction saved_quit_ {};
};

}  // namespace host
