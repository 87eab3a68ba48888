// A remote caller on a pty: the test holds the pty's master side, as the
// caller's terminal would, and the door gets the other side as its COM1
// line (KESTRIX_COM1). The door runs as a process the test can read from,
// type into, hang up on and signal while it runs, with a run directory of
// its own for a console socket.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "door_group.h"

#include "door_runner.h"

namespace e2e {

class RemoteCaller {
 public:
  RemoteCaller();   // opens the pty pair
  // Hangs up, gives the door a moment to end, then kills what is left of
  // its process group (the door and whatever it started) and reaps it.
  ~RemoteCaller();
  RemoteCaller(const RemoteCaller&) = delete;
  RemoteCaller& operator=(const RemoteCaller&) = delete;

  bool ready() const { return master_ >= 0; }
  const std::string& line_path() const { return slave_path_; }

  // Starts tarnwell in `directory` with KESTRIX_COM1 set to the pty and
  // the console headless; `environment` adds to that or replaces it.
  void start_door(const std::string& directory, const std::vector<std::string>& environment = {});
  // Reads what the door sent until `text` has arrived or the time is up;
  // everything received so far is in received().
  bool wait_for(const std::string& text, int timeout_ms = 10000);
  // Reads until the door closes its side or exits (or the time is up).
  void read_until_gone(int timeout_ms = 10000);
  const std::string& received() const { return received_; }
  void type(const std::string& bytes);
  // The caller's terminal goes away (the master side is closed).
  void hang_up();
  void signal_door(int signo);
  // The door's exit code, or -1 when it did not end in time.
  int wait_exit(int timeout_ms = 15000);
  bool door_running();

 private:
  void pump(int wait_ms);

  int master_ = -1;
  std::string slave_path_;
  // The slave, held until the door is gone: while any end of the pty is
  // open its number stays this caller's, so a door that opens its line by
  // path after an early hang-up finds a hung-up line, never the terminal
  // of another test (a tmux pane) that the number went to.
  int slave_hold_ = -1;
  TempDir run_directory_;  // the door's own, for its console socket
  DoorGroup door_;
  std::string received_;
};

}  // namespace e2e
