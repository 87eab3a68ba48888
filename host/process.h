// Process: the run time's exit list and exit, the environment, child
// programs, and the termination signals.
//
// Termination signals (SIGINT, SIGTERM, SIGHUP) do not kill the door in the
// middle of a write: the handler notes the signal and wakes the idle wait,
// and the next check_signals() (from the idle wait and the keyboard poll)
// hands it to the door's signal ending (set_signal_ending), which ends the
// session properly; without one it ends the process through exit(), so
// that the exit list runs: the session is closed, the drop file written
// back and the terminal restored.
//
// Once the door is ending (hold_signals(), or exit() under way), signals
// change nothing: not the exit code, not the write-back, not the closing log
// line. BBSes and terminals send signals in bursts (tmux closing a pane sends
// two SIGHUPs half a millisecond apart), so a repeat is not taken as
// insistence; only a signal that comes more than kSignalGraceSeconds after
// the first restores the terminal, removes an unfinished write-back file and
// ends the process at once, with the exit code already chosen.
//
// SIGPIPE and SIGXFSZ are ignored: a reader that went away or a file-size
// limit is a failed write, which the writer handles like any other.
#pragma once

#include <string>
#include <vector>

namespace host {

inline constexpr int kSignalGraceSeconds = 5;

struct SpawnRequest {
  std::string path;                       // host path of the program
  std::vector<std::string> arguments;     // element 0 is the program's name
  const std::vector<std::string>* environment = nullptr;  // null = the door's own
  // Run on the sysop's terminal (the console is suspended around the child
  // and the child's standard descriptors are the terminal); otherwise the
  // child's standard input, output and error are `caller_fd` (the caller's
  // line) when it is set, else the door's own.
  bool on_console = false;
  int caller_fd = -1;
  // A program for the sysop that runs on a terminal other than the door's
  // own (an attached console's, see Console::run_for_sysop) is no child of
  // the door, and the door does not sit still while it runs: this is called
  // whenever the wait for it wakes, at least once a second, to watch the
  // caller, and may end the process. False once the session has ended: the
  // wait stops then. Null: nothing is watched.
  bool (*keep_waiting)() = nullptr;
};

class Process {
 public:
  virtual ~Process() = default;
  // The run time's exit list (atexit); false when it is full.
  virtual bool at_exit(void (*function)()) = 0;
  // Ends the process with `code`, running the exit list.
  [[noreturn]] virtual void exit(int code) = 0;
  // The environment; null when `name` is not set.
  virtual const char* get_env(const char* name) = 0;
  virtual std::vector<std::string> environment() = 0;
  // Runs a program and waits for it. Returns a DOS error code (2 not found,
  // 5 access denied, 8 not enough memory, 11 bad format) and the child's exit
  // code, 0 to 255, in *exit_code. A program for the sysop's console runs on
  // an attached console's terminal when there is one, on the door's own
  // terminal when it has one, and nowhere else (access denied): never on
  // standard descriptors that may be the caller's line.
  virtual int spawn(const SpawnRequest& request, int* exit_code) = 0;

  // Installs the termination-signal handlers (once).
  virtual void watch_signals() = 0;
  // The door is ending with `exit_code`: from now on signals do not end it
  // early (see above).
  virtual void hold_signals(int exit_code) = 0;
  // Acts on a termination signal that has arrived: the signal ending, else
  // exit(128 + the signal).
  virtual void check_signals() = 0;
  // What check_signals() calls with the signal; it ends the process.
  virtual void set_signal_ending(void (*end)(int signo)) = 0;
  // Async-signal-safe terminal restore, run when a second signal cuts the
  // orderly exit short; the console registers it.
  virtual void set_emergency_restore(void (*restore)()) = 0;
  // The descriptor that the signal handler writes to, for the idle wait; -1
  // before watch_signals().
  virtual int signal_fd() = 0;
};

// "SIGTERM", "SIGHUP", "SIGINT"; "signal N" for another.
const char* termination_signal_name(int signo);

}  // namespace host
