#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/console.h"
#include "host/files.h"
#include "host/host.h"
#include "host/posix/posix_services.h"

extern char** environ;

namespace host {
namespace {

constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Write errors rather than deaths: the writer sees EPIPE or EFBIG.
constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

volatile sig_atomic_t pending_signal = 0;
volatile sig_atomic_t exiting = 0;        // the exit code is chosen
volatile sig_atomic_t chosen_exit_code = 0;
volatile sig_atomic_t first_signal_second = -1;  // monotonic seconds
int wake_pipe[2] = {-1, -1};
void (*emergency_restore)() = nullptr;
void (*signal_ending)(int signo) = nullptr;

sig_atomic_t monotonic_seconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);  // async-signal-safe
  return static_cast<sig_atomic_t>(now.tv_sec);
}

void on_termination_signal(int signo) {
  const sig_atomic_t now = monotonic_seconds();
  // The grace period counts from the first signal, even one that arrives when the exit has already
  // begun, so that one can never cut the ending short.
  if (first_signal_second < 0) first_signal_second = now;
  if (pending_signal == 0 && !exiting) {
    pending_signal = signo;
    if (wake_pipe[1] >= 0) {
      const char byte = 1;
      [[maybe_unused]] ssize_t n = ::write(wake_pipe[1], &byte, 1);
    }
    return;
  }
  // The orderly ending is under way: a burst of signals lets it finish.
  if (now - first_signal_second <= kSignalGraceSeconds) return;
  if (emergency_restore) emergency_restore();
  remove_unfinished_replacement();
  // _exit skips the exit list, which may be what hangs. Without a chosen code the shell's
  // convention applies: SIGTERM, 15, gives 143.
  _exit(exiting ? chosen_exit_code : 128 + pending_signal);
}

int dos_error_of_spawn(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return kDosFileNotFound;
    case EACCES:
    case EPERM:
    case ETXTBSY:
      return kDosAccessDenied;
    case ENOEXEC:
      return 11;  // invalid format
    case E2BIG:
      return 10;  // bad environment
    default:
      // posix_spawn also reports a failed fork here, such as EAGAIN or ENOMEM.
      return kDosNotEnoughMemory;
  }
}

// The parent steps aside from the terminal's interrupt keys while a child
// has them, as system() does.
class InterruptsIgnored {
 public:
  InterruptsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &saved_int_);
    sigaction(SIGQUIT, &ignore, &saved_quit_);
  }
  ~InterruptsIgnored() {
    sigaction(SIGINT, &saved_int_, nullptr);
    sigaction(SIGQUIT, &saved_quit_, nullptr);
  }

 private:
  struct sigaction saved_int_ {};
  struct sigaction saved_quit_ {};
};

}  // namespace

bool PosixProcess::at_exit(void (*function)()) { return std::atexit(function) == 0; }

void PosixProcess::exit(int code) {
  // Comes first, so that a check_signals call made by an exit function returns and does not start
  // a second exit.
  hold_signals(code);
  std::exit(code);
}

// The first choice stands: the exit list's own session end holds again with
// another code while the process ends with the first.
void PosixProcess::hold_signals(int exit_code) {
  if (exiting) return;
  // Stored before the flag: a handler that sees exiting set reads this code.
  chosen_exit_code = exit_code;
  exiting = 1;
}

const char* PosixProcess::get_env(const char* name) { return std::getenv(name); }

std::vector<std::string> PosixProcess::environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
  return entries;
}

int PosixProcess::spawn(const SpawnRequest& request, int* exit_code) {
  *exit_code = 0;
  std::vector<char*> argv;
  for (const std::string& argument : request.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  if (argv.empty()) argv.push_back(const_cast<char*>(request.path.c_str()));
  argv.push_back(nullptr);

  std::vector<char*> envp;
  char** env = environ;
  if (request.environment) {
    for (const std::string& entry : *request.environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    env = envp.data();
  }

  // An attached console runs the sysop's program on its own terminal. With
  // none, and no terminal of the door's, there is nowhere safe to run it:
  // the door's standard descriptors may be the caller's line.
  if (int error = kDosOk; request.on_console && console().run_for_sysop(request, exit_code, &error)) return error;
  if (request.on_console && console().terminal_fd() < 0) return kDosAccessDenied;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int standard = request.on_console ? console().terminal_fd() : request.caller_fd;
  if (standard >= 0) {
    for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_adddup2(&actions, standard, fd);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signo : kTerminationSignals) sigaddset(&defaults, signo);
  for (int signo : kIgnoredSignals) sigaddset(&defaults, signo);  // an ignored signal survives exec
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  if (request.on_console) console().suspend();
  int result = kDosOk;
  {
    InterruptsIgnored quiet;
    pid_t child = -1;
    const int err = posix_spawn(&child, request.path.c_str(), &actions, &attributes, argv.data(), env);
    if (err != 0) {
      result = dos_error_of_spawn(err);
    } else {
      int status = 0;
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      if (WIFEXITED(status)) *exit_code = WEXITSTATUS(status);
      else if (WIFSIGNALED(status)) *exit_code = (128 + WTERMSIG(status)) & 0xFF;
    }
  }
  if (request.on_console) console().resume();
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

void PosixProcess::watch_signals() {
  if (wake_pipe[0] >= 0) return;
  // Non-blocking, so a full pipe cannot hold up the handler. If no pipe can be made, both ends are
  // -1: the handler skips its write and signals are noticed only when check_signals is called.
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = on_termination_signal;
  sigemptyset(&action.sa_mask);
  for (int signo : kTerminationSignals) sigaction(signo, &action, nullptr);
  for (int signo : kIgnoredSignals) signal(signo, SIG_IGN);
}

void PosixProcess::check_signals() {
  if (pending_signal == 0 || exiting) return;
  const int signo = pending_signal;
  if (signal_ending) signal_ending(signo);
  exit(128 + signo);
}

void PosixProcess::set_signal_ending(void (*end)(int signo)) { signal_ending = end; }

const char* termination_signal_name(int signo) {
  switch (signo) {
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    default: break;
  }
  static char other[24];
  std::snprintf(other, sizeof other, "signal %d", signo);
  return other;
}

void PosixProcess::set_emergency_restore(void (*restore)()) { emergency_restore = restore; }

int PosixProcess::signal_fd() { return wake_pipe[0]; }

}  // namespace host
