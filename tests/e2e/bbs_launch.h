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
// Some BBSes start a door on a pty in more ways than the line:
//   standard_error_on_pty  the door's standard error is its pty too, as
//                          ENiGMA's node-pty and WWIV's forkpty make it
//   pty_controls           control characters set on the pty before the
//                          door starts (WWIV's: intr ^D, eof ^W), in the
//                          pty's cooked mode
//   idle_socket_fd         a socket the BBS passes on but relays itself
//                          (WWIV's descriptor 6): the door inherits one end
//                          and must leave it alone; what it sends there is
//                          kept in `sent_on_idle_socket`
//
// The door gets a clean environment with the console headless
// (KESTRIX_CONSOLE=none) and a run directory of its own for console
// sockets (XDG_RUNTIME_DIR); an entry of `environment` for the same
// variable replaces it.
#pragma once

#include <functional>
#include <string>
#include <utility>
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
  bool standard_error_on_pty = false;
  std::vector<std::pair<int, unsigned char>> pty_controls{};  // c_cc index, character
  int idle_socket_fd = -1;
};

struct BbsRun {
  int exit_code = -1;
  std::string received;        // what reached the caller, telnet commands removed
  bool telnet_seen = false;    // the door spoke telnet (IAC) to the caller
  std::string standard_error;
  std::string unwatched;       // kServerPort: what the door wrote on its own pty
  std::string sent_on_idle_socket;
};

BbsRun launch_as_bbs(const BbsLaunch& launch, int timeout_seconds = 60);

// Tarnwell's command line as a BBS entry gives it: `arguments` with a
// leading "{node}" standing for the node directory, then the configuration.
std::vector<std::string> tarnwell_command(const std::vector<std::string>& arguments, const std::string& node_dir,
                                          const std::string& config);

}  // namespace e2e
