/*
 * Spawns one program and checks for its end without blocking, while a SIGCHLD handler writes to a
 * descriptor so that a poll loop knows when to check. start() ignores SIGINT and SIGQUIT and keeps
 * their previous actions in the object. finished() puts them back on the call that reaps the
 * child, so it has to be called until it returns true.
 */
#include "host/posix/attach_program.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace host {
namespace {

constexpr int kDosFileNotFound = 2;
constexpr int kDosAccessDenied = 5;
// What the program gets back at their defaults, whatever the attacher does
// with them.
constexpr int kDefaultSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD, SIGWINCH};

int program_end_fd = -1;

void on_child_signal(int) {
  // write() may change errno, which the interrupted code might be about to read.
  const int saved = errno;
  if (program_end_fd >= 0) {
    [[maybe_unused]] ssize_t n = ::write(program_end_fd, "c", 1);
  }
  errno = saved;
}

}  // namespace

void watch_program_ends(int wake_fd) {
  // Set before the handler is installed, so that the first signal already finds its descriptor.
  program_end_fd = wake_fd;
  struct sigaction action {};
  action.sa_handler = on_child_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  sigaction(SIGCHLD, &action, nullptr);
}

bool AttachProgram::start(const std::string& path, const std::vector<std::string>& arguments,
                          ShellOutcome* outcome) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  if (argv.empty()) argv.push_back(const_cast<char*>(path.c_str()));
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, so without this the program would inherit the
  // SIG_IGN set below.
  for (int signo : kDefaultSignals) sigaddset(&defaults, signo);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  // Ctrl-C in the program is the program's, not a reason to detach.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &saved_int_);
  sigaction(SIGQUIT, &ignore, &saved_quit_);
  pid_t child = -1;
  const int error = posix_spawn(&child, path.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    sigaction(SIGINT, &saved_int_, nullptr);
    sigaction(SIGQUIT, &saved_quit_, nullptr);
    std::fprintf(stderr, "Cannot run %s: %s\n", path.c_str(), std::strerror(error));
    outcome->dos_error = error == ENOENT ? kDosFileNotFound : kDosAccessDenied;
    return false;
  }
  child_ = child;
  return true;
}

bool AttachProgram::finished(ShellOutcome* outcome) {
  if (child_ <= 0) return true;
  int status = 0;
  pid_t ended;
  do {
    ended = waitpid(child_, &status, WNOHANG);
  } while (ended < 0 && errno == EINTR);
  if (ended == 0) return false;
  // Cleared so that running() turns false and a later call does not wait on a pid already reaped.
  child_ = -1;
  sigaction(SIGINT, &saved_int_, nullptr);
  sigaction(SIGQUIT, &saved_quit_, nullptr);
  outcome->dos_error = 0;
  if (ended < 0) outcome->exit_code = 255;  // reaped by someone else: not known
  else outcome->exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : (128 + WTERMSIG(status)) & 0xFF;
  return true;
}

}  // namespace host
