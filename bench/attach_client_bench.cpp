// What `tarnwell --attach` costs the sysop's machine: the attach client runs
// on a pty of a given size against a console served here, draws the door's
// page, and then sits idle while nothing changes.
//
// Counters, each beside its limit:
//   peak_kb        the client's peak resident memory (VmHWM): curses is
//                  told the terminal's size clamped, so a 4096x4096 or a
//                  10000x10000 terminal costs what a 512x200 one does
//                  (before the clamp: 1.4 GB and 5.8 GB);
//   wakeups_per_s  the client's context switches a second over two idle
//                  seconds: it sleeps until the door, a key, a resize or a
//                  signal wakes it (before: four a second).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/keyboard.h"
#include "host/posix/console_server.h"
#include "host/video.h"

namespace {

constexpr long kPeakLimitKb = 32 * 1024;
constexpr double kWakeupLimitPerSecond = 0.5;
constexpr int kIdleSeconds = 2;

// The door's keyboard, which the client's keys would reach; none come.
class DiscardingKeyboard : public host::Keyboard {
 public:
  bool key_waiting(uint16_t*) override { return false; }
  uint16_t read_key() override { return 0; }
  bool push(uint16_t) override { return true; }
  bool full() const override { return false; }
  void flush() override {}
};

long status_field(pid_t pid, const char* name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const size_t length = std::strlen(name);
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':')
      return std::stol(line.substr(length + 1));
  }
  return -1;
}

long switches(pid_t pid) {
  return status_field(pid, "voluntary_ctxt_switches") + status_field(pid, "nonvoluntary_ctxt_switches");
}

// Serves the socket and reads what the client draws for `ms` milliseconds;
// the bytes drawn.
size_t serve_for(host::ConsoleServer& server, int master, int ms, const uint8_t* page) {
  DiscardingKeyboard keyboard;
  size_t drawn = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    server.service(keyboard);
    if (server.take_new_attach()) server.send_page(page, host::CursorState{});
    std::vector<pollfd> watched = server.wait_sources();
    watched.push_back({master, POLLIN, 0});
    poll(watched.data(), watched.size(), 20);
    char buffer[65536];
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) drawn += static_cast<size_t>(n);
  }
  return drawn;
}

void BM_AttachClient(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const int columns = static_cast<int>(state.range(1));
  std::string directory = (std::filesystem::temp_directory_path() / "kestrix-attach-bench-XXXXXX").string();
  if (!mkdtemp(directory.data())) {
    state.SkipWithError("no scratch directory");
    return;
  }
  const std::string socket = directory + "/node1.sock";
  host::ConsoleServer server;
  std::string error;
  if (!server.open(socket, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  uint8_t page[host::kPageBytes];
  for (size_t i = 0; i < sizeof page; i += 2) {
    page[i] = static_cast<uint8_t>('A' + (i / 2) % 26);
    page[i + 1] = 0x1F;
  }
  long peak_kb = 0;
  double wakeups = 0;
  for (auto _ : state) {
    int master = -1, slave = -1;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
      state.SkipWithError("no pty");
      break;
    }
    fcntl(master, F_SETFL, O_NONBLOCK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_adddup2(&actions, slave, fd);
    posix_spawn_file_actions_addclose(&actions, master);
    std::string program = TARNWELL_PATH, option = "--attach";
    char* argv[] = {program.data(), option.data(), const_cast<char*>(socket.c_str()), nullptr};
    std::string term = "TERM=xterm-256color", locale = "LANG=C.UTF-8", path = "PATH=/usr/bin:/bin";
    char* envp[] = {term.data(), locale.data(), path.data(), nullptr};
    pid_t client = -1;
    const int spawned = posix_spawn(&client, argv[0], &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    close(slave);
    if (spawned != 0) {
      close(master);
      state.SkipWithError("tarnwell --attach could not start");
      break;
    }
    // Attached and drawn; then nothing happens.
    const size_t drawn = serve_for(server, master, 1500, page);
    const long before = switches(client);
    serve_for(server, master, kIdleSeconds * 1000, page);
    wakeups = static_cast<double>(switches(client) - before) / kIdleSeconds;
    peak_kb = status_field(client, "VmHWM");
    const char detach = 0x1D;  // Ctrl-]
    [[maybe_unused]] const ssize_t typed = write(master, &detach, 1);
    serve_for(server, master, 300, page);
    kill(client, SIGKILL);
    waitpid(client, nullptr, 0);
    close(master);
    if (drawn == 0) {
      state.SkipWithError("the client drew nothing");
      break;
    }
  }
  server.close();
  std::filesystem::remove_all(directory);
  state.counters["peak_kb"] = static_cast<double>(peak_kb);
  state.counters["peak_limit_kb"] = static_cast<double>(kPeakLimitKb);
  state.counters["wakeups_per_s"] = wakeups;
  state.counters["wakeups_limit_per_s"] = kWakeupLimitPerSecond;
}
BENCHMARK(BM_AttachClient)
    ->Args({25, 80})
    ->Args({4096, 4096})
    ->Args({10000, 10000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
