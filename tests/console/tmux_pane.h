// A tmux pane for console tests: a private tmux server (its own socket, so
// tests never meet the user's sessions or each other) with one detached
// session running a plain shell, and the few commands the tests need:
// type into it, press keys, capture it, ask tmux about it, resize it.
//
// The pane's shell starts with an empty environment plus what the test
// gives (TERM, the locale), so the user's settings do not leak in.
// Everything that waits polls with a time-out instead of sleeping a fixed
// time. The server, its socket (in the pane's own scratch directory) and
// every process of the pane's session go away with the object, whichever
// way the test ends: a door a test started in the background there (cut
// off from the pane's hang-up, since it is no foreground job) is killed
// too, rather than left waiting for a caller.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace console_test {

struct CommandResult {
  int status = -1;  // exit status, or -1 when the program could not run
  std::string output;
};

// Runs a program (searched on PATH) with the test's environment plus a
// UTF-8 locale, and collects what it writes to stdout and stderr.
CommandResult run_command(const std::vector<std::string>& argv);

// Polls `condition` every few milliseconds until it holds or `timeout_ms`
// passes; true when it held.
bool wait_until(const std::function<bool()>& condition, int timeout_ms = 5000);

bool tmux_available();

class TmuxPane {
 public:
  // `environment` is a list of NAME=value for the pane's shell; the run
  // directory for console sockets (XDG_RUNTIME_DIR) is the pane's own unless
  // it names one.
  TmuxPane(int columns, int rows, const std::vector<std::string>& environment);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  bool started() const { return started_; }
  // A scratch directory that lives as long as the pane.
  const std::string& directory() const { return directory_; }

  void type(const std::string& text);   // literally, as typed
  void press(const std::string& key);   // a tmux key name: M-h, F1, Up, Enter
  // The visible screen, and `history` lines above it; with `escapes`, the
  // SGR sequences and charset shifts that give each cell its attributes.
  std::string capture(bool escapes, int history = 0);
  // A tmux format about the pane, such as "#{cursor_x}".
  std::string query(const std::string& format);
  void resize(int columns, int rows);

 private:
  CommandResult tmux(std::vector<std::string> arguments);

  void end_session_processes();

  std::string socket_path_;
  std::string directory_;
  int shell_pid_ = -1;  // the pane's shell, which leads its session
  bool started_ = false;
};

}  // namespace console_test
