// A BBS that converts the door's code page 437 for a UTF-8 caller, with
// xterm.js (headless) as that caller's terminal: tests/xterm/converting_bbs.cjs
// run by node. The door connects to the BBS's port (connect:127.0.0.1:PORT,
// a BBS's socket mode); the test reads the terminal's screen once the door
// has hung up.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "door_runner.h"

namespace e2e {

class ConvertingBbs {
 public:
  // `shown_before`: what the BBS showed the caller before it started the
  // door, in UTF-8.
  explicit ConvertingBbs(const std::string& shown_before);
  ~ConvertingBbs();  // ends the BBS if it is still running
  ConvertingBbs(const ConvertingBbs&) = delete;
  ConvertingBbs& operator=(const ConvertingBbs&) = delete;

  // The port it listens on; 0 when it did not start.
  int port() const { return port_; }
  std::string line() const { return "connect:127.0.0.1:" + std::to_string(port_); }
  // The terminal's 25 rows without their trailing blanks, then
  // "cursor ROW COLUMN", once the door has hung up; empty when that did
  // not happen within `timeout_ms`.
  std::vector<std::string> screen(int timeout_ms = 20000);
  // What node said (xterm.js's complaints, a missing module).
  std::string notes() const { return dir_.read("node.log"); }

 private:
  TempDir dir_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// Whether node and @xterm/headless are installed (scripts/install-xterm).
bool xterm_available();

}  // namespace e2e
