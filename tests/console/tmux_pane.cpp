/*
 * Drives a private tmux server by running the tmux program once per request and reading what it
 * prints. The constructor makes a scratch directory, starts a detached session on a socket in it
 * and asks for the pane shell's process id. Typing, capturing, querying and resizing all go
 * through the same helper, which puts the socket in front of the arguments, and through
 * run_command, which blocks until the child's output ends. The destructor uses the recorded id to
 * find and kill what still runs in the pane's session.
 */
#include "tmux_pane.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace console_test {
namespace {

constexpr int kPollIntervalMs = 20;

// The test's own environment with the locale forced to UTF-8, so tmux
// reads and captures the pane's glyphs whatever the caller's locale is.
std::vector<std::string> tool_environment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry; ++entry) {
    // Dropping the inherited LC_ALL leaves the entry appended below as the only one. TMUX goes
    // because tmux takes its presence to mean it is being run inside another session.
    if (std::strncmp(*entry, "LC_ALL=", 7) == 0 || std::strncmp(*entry, "TMUX=", 5) == 0) continue;
    entries.emplace_back(*entry);
  }
  entries.emplace_back("LC_ALL=C.UTF-8");
  return entries;
}

// A single quote cannot stand inside single quotes, so each one closes the string, adds an escaped
// quote and reopens it: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

CommandResult run_command(const std::vector<std::string>& argv) {
  CommandResult result;
  int out[2];
  if (pipe(out) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);

  // The pointer arrays borrow from argv and env_strings, so both must stay alive and unchanged
  // until the spawn returns.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env_strings = tool_environment();
  std::vector<char*> env;
  for (std::string& entry : env_strings) env.push_back(entry.data());
  env.push_back(nullptr);

  pid_t child = -1;
  const int err = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end must be closed before reading, or the loop would never see
  // end of file.
  close(out[1]);
  if (err == 0) {
    char buffer[4096];
    ssize_t n;
    // Output is drained before waitpid, since a child that fills the pipe would otherwise block
    // and never exit. A read interrupted by a signal is retried.
    while ((n = read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
      if (n > 0) result.output.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit status and reports -1, the same as a failed spawn.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  close(out[0]);
  return result;
}

bool wait_until(const std::function<bool()>& condition, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Tested before the clock, so the condition runs at least once, even with a time-out of 0, and
    // once more after the last sleep.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollIntervalMs));
  }
}

bool tmux_available() { return run_command({"tmux", "-V"}).status == 0; }

TmuxPane::TmuxPane(int columns, int rows, const std::vector<std::string>& environment) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kestrix-console-XXXXXX").string();
  // mkdtemp fills in the X's in place. If it fails, directory_ stays empty and started() stays
  // false.
  if (mkdtemp(pattern.data()) == nullptr) return;
  directory_ = pattern;
  socket_path_ = directory_ + "/tmux.socket";

  // With exec, and env in turn replacing itself by /bin/sh, the pane's first process becomes the
  // shell, so pane_pid is the id of the session's leader. The test's entries come after these
  // defaults, so one that names PATH or HOME wins.
  std::string command = "exec env -i PATH=" + shell_quote(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin") +
                        " HOME=" + shell_quote(directory_) + " PS1='$ '";
  // A door started in the pane serves its console socket in the pane's own
  // run directory unless the test names one, so that parallel tests never
  // take each other's node sockets.
  bool runtime_named = false;
  for (const std::string& entry : environment) {
    command += " " + shell_quote(entry);
    runtime_named |= entry.starts_with("XDG_RUNTIME_DIR=");
  }
  if (!runtime_named) command += " XDG_RUNTIME_DIR=" + shell_quote(directory_);
  command += " /bin/sh";
  started_ = tmux({"new-session", "-d", "-s", "console", "-x", std::to_string(columns), "-y",
                   std::to_string(rows), command})
                 .status == 0;
  if (started_) {
    tmux({"set-option", "-t", "console", "history-limit", "200"});
    const std::string pid = query("#{pane_pid}");
    if (!pid.empty()) shell_pid_ = std::atoi(pid.c_str());
  }
}

TmuxPane::~TmuxPane() {
  end_session_processes();
  // The socket lies in the scratch directory, so the server has to be told to quit before the
  // directory is removed.
  tmux({"kill-server"});
  if (!directory_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);  // the server's socket with it
  }
}

// Kills every process whose session is the pane shell's, and waits (a
// little) until they are gone: they are the tmux server's, not ours to reap.
void TmuxPane::end_session_processes() {
  // Without a known shell there is no session to match; an id of 0 would match kernel threads,
  // whose session is 0.
  if (shell_pid_ <= 0) return;
  const auto members = [this] {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", std::filesystem::directory_options::skip_permission_denied)) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      // A process may end between the listing and this read; it is then skipped.
      if (!std::getline(stat, line)) continue;
      // pid (comm) state ppid pgrp session ...; comm may hold anything.
      const size_t close = line.rfind(')');
      if (close == std::string::npos) continue;
      // Reading starts after the last parenthesis: "42 (a) b) S 1 42 40" leaves "S 1 42 40", so
      // the session is 40.
      std::istringstream rest(line.substr(close + 1));
      char state = 0;
      long ppid = 0, group = 0, session = 0;
      if (!(rest >> state >> ppid >> group >> session)) continue;
      // A zombie is already dead and cannot be killed again; counting it would keep the wait below
      // going until its parent reaps it.
      if (session == shell_pid_ && state != 'Z') found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
  };
  for (pid_t pid : members()) kill(pid, SIGKILL);
  wait_until([&] { return members().empty(); }, 2000);
}

CommandResult TmuxPane::tmux(std::vector<std::string> arguments) {
  // The empty configuration file keeps the user's tmux settings out, and -u makes tmux treat its
  // terminal as UTF-8.
  std::vector<std::string> argv = {"tmux", "-u", "-S", socket_path_, "-f", "/dev/null"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return run_command(argv);
}

void TmuxPane::type(const std::string& text) { tmux({"send-keys", "-t", "console", "-l", text}); }

void TmuxPane::press(const std::string& key) { tmux({"send-keys", "-t", "console", key}); }

std::string TmuxPane::capture(bool escapes, int history) {
  std::vector<std::string> arguments = {"capture-pane", "-p", "-t", "console"};
  if (escapes) arguments.push_back("-e");
  if (history > 0) {
    // tmux counts lines from the top of the visible screen as 0, with history below zero, so 5
    // lines of history start at -5.
    arguments.push_back("-S");
    arguments.push_back(std::to_string(-history));
  }
  return tmux(arguments).output;
}

std::string TmuxPane::query(const std::string& format) {
  // tmux ends its answer with a newline; stripping it lets callers compare or convert the value
  // directly, "80\n" becoming "80".
  std::string answer = tmux({"display-message", "-p", "-t", "console", format}).output;
  while (!answer.empty() && answer.back() == '\n') answer.pop_back();
  return answer;
}

void TmuxPane::resize(int columns, int rows) {
  tmux({"resize-window", "-t", "console", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

}  // namespace console_test
