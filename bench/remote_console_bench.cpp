// An attached console's cost to the caller: kx_show_file of the 1 MB ANSI
// file to a caller on a pty (FOSSIL driver) with the door's console served
// on a socket, in three ways taken turn about in each iteration (each going
// first as often as the others), so that all three see the same load on a
// shared machine:
//   headless   no console at all (the baseline);
//   attached   an attacher that reads and decodes every page it is sent;
//   stalled    an attacher that never reads (stopped, or gone quiet): once
//              its socket is full, the door only looks whether it has room.
// Time runs from the call until the caller has counted every byte; each
// way's figure is the median of its runs.
//
// Counters: each way's MB/s, and the cost of each attached way as percent
// more time than headless, next to its limit (attached 25; stalled the
// headless figure itself, so its limit is 0 within measurement noise).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/megabyte_art.h"
#include "bench/remote_harness.h"
#include "door/term/display.h"
#include "host/console.h"
#include "host/host.h"
#include "host/idle.h"
#include "host/video.h"
#include "host/posix/console_doors.h"
#include "host/posix/served_console.h"

namespace {


constexpr double kAttachedLimitPercent = 25;
constexpr double kStalledLimitPercent = 0;

// The line's pacing on a loaded machine now and then makes one run several
// times slower, whichever way it is; the median of each way is its figure.
double median_of(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The console of a door without a terminal, as the terminal console hands
// it on while headless.
class SocketConsole : public host::HeadlessConsole {
 public:
  bool serve(const std::string& path) { return served_.offer({path, {1, 60, 0, "Bench Caller"}}); }
  void video_touched() override { served_.touched(); }
  void refresh() override { served_.refresh(); }
  void poll_keys(host::Keyboard& keyboard) override { served_.poll_keys(keyboard); }
  void stop() override { served_.stop(); }
  bool screen_seen() override { return false; }  // as a headless door's terminal console
  bool backed_up() const { return served_.backed_up(); }

 private:
  host::ServedConsole served_;
};

// The sysop's end: attaches, then reads every frame (or none) until told.
class Attacher {
 public:
  Attacher(const std::string& path, bool reads) : reads_(reads) {
    std::string error;
    fd_ = host::connect_to_door(path, &error);
    if (fd_ < 0) return;
    std::string hello;
    host::append_frame(&hello, host::ConsoleFrame::kHello,
                       host::encode_hello({host::kConsoleWireVersion, host::ConsolePurpose::kAttach}));
    host::write_all_frames(fd_, hello);
    thread_ = std::thread([this] { run(); });
  }
  ~Attacher() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  uint64_t pages() const { return pages_.load(); }

 private:
  void run() {
    host::FrameReader reader;
    host::ConsolePage page;
    char buffer[65536];
    while (!stop_) {
      pollfd watched = {fd_, POLLIN, 0};
      if (!reads_ || poll(&watched, 1, 20) <= 0) {
        if (!reads_) usleep(20000);
        continue;
      }
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return;
      reader.feed(buffer, static_cast<size_t>(n));
      host::ConsoleFrame type{};
      std::string payload;
      while (reader.next(&type, &payload)) {
        if (type == host::ConsoleFrame::kPage && host::decode_page(payload, &page)) ++pages_;
      }
    }
  }

  int fd_ = -1;
  bool reads_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> pages_{0};
  std::thread thread_;
};

void BM_RemoteShowFileWithConsole(benchmark::State& state) {
  bench_remote::DisplayRun run(state, bench_remote::Driver::kFossil);
  if (!run.ok()) return;
  const std::string& file = run.file();
  const size_t size = run.size();
  bench_remote::ByteCount& count = run.count();
  std::string directory = (std::filesystem::temp_directory_path() / "kestrix-bench-XXXXXX").string();
  if (!mkdtemp(directory.data())) {
    state.SkipWithError("no scratch directory");
    return;
  }
  const std::string reading_path = directory + "/node1.sock";
  const std::string stalled_path = directory + "/node2.sock";
  host::HeadlessConsole headless;
  SocketConsole reading_console, stalled_console;
  if (!reading_console.serve(reading_path) || !stalled_console.serve(stalled_path)) {
    state.SkipWithError("the console could not be served");
    return;
  }
  const auto use = [](host::Console* console) { host::install({.console = console}); };
  // Each console takes its attacher while it is the door's.
  use(&reading_console);
  Attacher reading(reading_path, true);
  use(&stalled_console);
  Attacher stalled(stalled_path, false);
  for (int pass = 0; pass < 200; ++pass) {
    for (host::Console* console : {static_cast<host::Console*>(&reading_console), static_cast<host::Console*>(&stalled_console)}) {
      use(console);
      host::idle().wait(1);
      uint16_t key = 0;
      host::keyboard().key_waiting(&key);
    }
  }

  // The stalled attacher's socket is full before the runs begin, as it is
  // for a door whose attached console stopped reading long ago.
  use(&stalled_console);
  for (int pass = 0; pass < 500 && !stalled_console.backed_up(); ++pass) {
    host::video().touched();
    stalled_console.refresh();
    usleep(25000);
  }
  if (!stalled_console.backed_up()) {
    state.SkipWithError("the stalled attacher's socket never filled");
    return;
  }

  uint64_t expected = 0;
  std::vector<double> seconds[3];
  host::Console* consoles[3] = {&headless, &reading_console, &stalled_console};
  int turn = 0;
  for (auto _ : state) {
    double iteration_seconds = 0;
    // Each way goes first as often as the others.
    for (int step = 0; step < 3; ++step) {
      const int way = (turn + step) % 3;
      use(consoles[way]);
      std::string error;
      const double taken = bench_remote::show_file_seconds(file, run.sent_size(), count, &expected,
                                                             bench_remote::Timing::kFromFirstByte, &error);
      if (taken < 0) {
        state.SkipWithError(error.c_str());
        break;
      }
      seconds[way].push_back(taken);
      iteration_seconds += taken;
    }
    ++turn;
    state.SetIterationTime(iteration_seconds);
  }
  use(&headless);
  reading_console.stop();
  stalled_console.stop();
  std::filesystem::remove_all(directory);

  double median[3] = {};
  for (int way = 0; way < 3; ++way) median[way] = median_of(seconds[way]);
  const auto rate = [size](double s) { return s > 0 ? static_cast<double>(size) / s / 1e6 : 0; };
  const auto cost = [&median](int way) { return median[0] > 0 ? 100 * (median[way] / median[0] - 1) : 0; };
  state.counters["headless_MB/s"] = rate(median[0]);
  state.counters["attached_MB/s"] = rate(median[1]);
  state.counters["stalled_MB/s"] = rate(median[2]);
  state.counters["attached_cost_%"] = cost(1);
  state.counters["limit_attached_%"] = kAttachedLimitPercent;
  state.counters["stalled_cost_%"] = cost(2);
  state.counters["limit_stalled_%"] = kStalledLimitPercent;
  state.counters["pages_sent"] = static_cast<double>(reading.pages());
}

}  // namespace

BENCHMARK(BM_RemoteShowFileWithConsole)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);
