// A whole door's peak memory while it shows a 4 MiB display to a caller
// who reads everything at once: show_file_door (bench/door) on a pty as its
// caller's line, with no console at all (KESTRIX_CONSOLE=none), where
// nobody sees the local screen, and with a terminal console on a second
// pty, which draws every line. The display is the art of display_bench.cpp
// repeated, once as it is (a clear every three pictures) and once with its
// clears taken out, where nothing hides earlier output.
//
// Counters (the limit is for a door with no console):
//   peak_kb     the door's peak resident memory (its ru_maxrss, taken by
//               bench/door/peak_memory): with no console the unseen screen keeps only
//               what can still change the screen, and the display file
//               is read in 64 KB pieces (before: 7.6 MiB with no console,
//               against 4.0 with one);
//   caller_MB   what the caller got, to show the whole display went.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "bench/megabyte_art.h"

namespace {

constexpr long kPeakLimitKb = 5 * 1024;
constexpr size_t kMegabytes = 4;
constexpr int kGiveUpSeconds = 120;

enum class Console { kNone, kTerminal };

struct Pty {
  int master = -1;
  int slave = -1;
  std::string slave_path;

  bool open() {
    char name[128];
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master, &slave, name, nullptr, &size) != 0) return false;
    slave_path = name;
    fcntl(master, F_SETFL, O_NONBLOCK);
    return true;
  }
  void close_slave() {
    if (slave >= 0) close(slave);
    slave = -1;
  }
  ~Pty() {
    close_slave();
    if (master >= 0) close(master);
  }
};

struct Outcome {
  long peak_kb = 0;
  size_t caller_bytes = 0;
  int status = -1;
  std::string error;
};

// Reads every master until the door has gone and its masters are dry.
size_t drain_until_gone(pid_t door, const std::vector<int>& masters, int* status) {
  size_t caller_bytes = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(kGiveUpSeconds);
  for (bool gone = false; !gone;) {
    std::vector<pollfd> watched;
    for (const int master : masters) watched.push_back({master, POLLIN, 0});
    poll(watched.data(), watched.size(), 20);
    char buffer[65536];
    for (size_t i = 0; i < masters.size(); ++i) {
      for (ssize_t n; (n = read(masters[i], buffer, sizeof buffer)) > 0;) {
        if (i == 0) caller_bytes += static_cast<size_t>(n);
      }
    }
    gone = waitpid(door, status, WNOHANG) == door;
    if (!gone && std::chrono::steady_clock::now() > give_up) {
      kill(door, SIGKILL);
      waitpid(door, status, 0);
      break;
    }
  }
  return caller_bytes;
}

Outcome run_door(const std::string& file, Console console) {
  Outcome outcome;
  Pty line, terminal;
  if (!line.open() || (console == Console::kTerminal && !terminal.open())) {
    outcome.error = "no pty";
    return outcome;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (console == Console::kTerminal) {
    for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_adddup2(&actions, terminal.slave, fd);
    posix_spawn_file_actions_addclose(&actions, terminal.master);
  } else {
    for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  }
  posix_spawn_file_actions_addclose(&actions, line.master);
  // Through peak_memory, whose own memory is small: a process started
  // from this large one would count this one's memory as its own.
  char peak_name[] = "/tmp/kestrix-peak-XXXXXX";
  const int peak_file = mkstemp(peak_name);
  if (peak_file < 0) {
    outcome.error = "no scratch file";
    return outcome;
  }
  close(peak_file);
  std::string launcher = PEAK_MEMORY_PATH, program = SHOW_FILE_DOOR_PATH;
  char* argv[] = {launcher.data(), peak_name, program.data(), const_cast<char*>(file.c_str()), nullptr};
  std::vector<std::string> environment = {"KESTRIX_COM1=" + line.slave_path, "TERM=xterm-256color", "LANG=C.UTF-8",
                                           "PATH=/usr/bin:/bin"};
  if (console == Console::kNone) environment.push_back("KESTRIX_CONSOLE=none");
  std::vector<char*> envp;
  for (std::string& setting : environment) envp.push_back(setting.data());
  envp.push_back(nullptr);
  pid_t door = -1;
  const int spawned = posix_spawn(&door, argv[0], &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  terminal.close_slave();
  // The line's slave stays open here, as a BBS keeps the caller's side up:
  // the door opens it by its path.
  if (spawned != 0) {
    outcome.error = "show_file_door could not start";
    return outcome;
  }
  std::vector<int> masters = {line.master};
  if (console == Console::kTerminal) masters.push_back(terminal.master);
  outcome.caller_bytes = drain_until_gone(door, masters, &outcome.status);
  std::ifstream peak(peak_name);
  if (!(peak >> outcome.peak_kb)) outcome.error = "no peak memory was written";
  unlink(peak_name);
  return outcome;
}

void BM_DoorPeakMemory(benchmark::State& state, Console console, bool clears) {
  size_t size = 0;
  const std::string& file = bench_art::art_file(kMegabytes, clears, &size);
  if (size == 0) {
    state.SkipWithError("the art files were not found");
    return;
  }
  Outcome outcome;
  for (auto _ : state) {
    outcome = run_door(file, console);
    if (!outcome.error.empty()) {
      state.SkipWithError(outcome.error.c_str());
      return;
    }
    if (!WIFEXITED(outcome.status) || WEXITSTATUS(outcome.status) != 0) {
      state.SkipWithError("the door did not show the file");
      return;
    }
  }
  state.counters["peak_kb"] = static_cast<double>(outcome.peak_kb);
  if (console == Console::kNone) state.counters["peak_limit_kb"] = static_cast<double>(kPeakLimitKb);
  state.counters["caller_MB"] = static_cast<double>(outcome.caller_bytes) / 1e6;
  state.counters["display_MB"] = static_cast<double>(size) / 1e6;
}

}  // namespace

BENCHMARK_CAPTURE(BM_DoorPeakMemory, no_console, Console::kNone, true)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DoorPeakMemory, no_console_no_clears, Console::kNone, false)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DoorPeakMemory, terminal_console, Console::kTerminal, true)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
