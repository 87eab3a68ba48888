// Starts the door as a particular BBS would: from a chosen working
// directory, with that BBS's command line and environment, and the caller
// on the kind of line the BBS hands a native door:
//   kStdioPty        the door's standard input and output are a pty whose
//                    other side the test holds, and it is the door's
//                    controlling terminal (standard error stays apart)
//   kInheritedSocket the door inherits one end of a socket pair as
//                    descriptor socket_fd; the test holds the other
//   kServerPort      the test listens on a local TCP port and the door
//                    connects to it; the door's standard streams and
//                    controlling terminal are a pty that nobody watches
//                    (ENiGMA's socket mode), drained into `unwatched`
// "{fd}" and "{port}" in the arguments become the descriptor and the port.
// The caller answers cursor-position requests as a terminal does. What it
// received is kept with telnet's commands taken out.
//
// The door gets a clean environment with the console headless
// (KESTRIX_CONSOLE=none) and a run directory of its own for console
// sockets (XDG_RUNTIME_DIR); an entry of `environment` for the same
// variable replaces it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace e2e {

enum class CallerLine { kStdioPty, kInheritedSocket, kServerPort };

constexpr int kSocketFd = 7;

struct BbsLaunch {
  std::string directory;              // the working directory
  std::vector<std::string> program;   // program and arguments; empty program = tarnwell
  std::vector<std::string> environment;
  CallerLine line = CallerLine::kStdioPty;
  // The caller types `keys` once `when_seen` has arrived (empty: never).
  std::string when_seen{};
  std::string keys{};
  int socket_fd = kSocketFd;
  // Called `settle_ms` after the keys were typed (a test lets go of a lock
  // the door waits on).
  std::function<void()> after_keys{};
  int settle_ms = 0;
};

struct BbsRun {
  int exit_code = -1;
  std::string received;        // what reached the caller, telnet commands removed
  bool telnet_seen = false;    // the door spoke telnet (IAC) to the caller
  std::string standard_error;
  std::string unwatched;       // kServerPort: what the door wrote on its own pty
};

BbsRun launch_as_bbs(const BbsLaunch& launch, int timeout_seconds = 60);

}  // namespace e2e
