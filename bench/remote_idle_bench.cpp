// Remote idle cost: the door waits in kx_read_key(1) (wait for a key) for a
// caller who types nothing for kIdleSeconds, then presses Enter; each
// driver. kx_read_key waits in a loop of kernel steps and time-slice
// releases (the idle wait), so this is what an idle door costs the machine.
// Nothing an idle door shows changes more often than once a minute, and the
// wait sleeps up to 10 s when nothing falls due sooner: the run is 40 s, so
// that a wake every second or a few of them too many show in the figure.
//
// CPU time is the door thread's own, as the scheduler counts it
// (CLOCK_THREAD_CPUTIME_ID): the caller's thread only sleeps, and the
// process figure would also hold Google Benchmark's start-up. A fixed run
// of kIdleSeconds, one iteration.
//
// Counters: cpu_percent (of one core) against target_cpu_percent (1), and
// wakeups/s (the door thread's voluntary context switches a second, one per
// sleep in the idle wait, the caller's Enter among them) against
// target_wakeups/s (0.1: once every 10 s).
//
// Fifty doors: as many processes, each a door on a pty of its own waiting
// the same way, as fifty nodes of a BBS with callers at a prompt. Their CPU
// together, each process's own from its fork to its exit as the scheduler
// counts it (CLOCK_PROCESS_CPUTIME_ID, reported through a pipe, so a door's
// set-up is in it), against 1 % of one core. wakeups/s is the door threads'
// voluntary switches in their waits, as for one door, reported through the
// same pipe, against 0.1 a second per door; process_wakeups/s is every
// switch of the fifty processes from fork to exit (getrusage
// RUSAGE_CHILDREN: start-up, the caller's thread and the exit too).
// rusage_cpu_percent is the same CPU from getrusage, whose tick samples
// charge whole ticks to a door that wakes on the tick.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "bench/remote_harness.h"
#include "door/term/input.h"

namespace {

using bench_remote::Clock;
using bench_remote::Driver;
using bench_remote::PtyCaller;

constexpr int kIdleSeconds = 40;
constexpr double kTargetCpuPercent = 1;
constexpr double kTargetWakeupsPerSecond = 0.1;
constexpr int kDoors = 50;

long voluntary_switches() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

void BM_RemoteIdleReadKey(benchmark::State& state, Driver driver) {
  bench_remote::CallerRun run(state, driver);
  if (!run.ok()) return;
  PtyCaller& caller = run.caller();
  double cpu = 0;
  double wall = 0;
  long switches = 0;
  uint8_t key = 0;
  for (auto _ : state) {
    caller.start([](PtyCaller& self) {
      if (!self.sleep_ms(kIdleSeconds * 1000)) return;
      const char enter = '\r';
      if (::write(self.master(), &enter, 1) != 1) return;
    });
    const double cpu_before = bench_remote::thread_cpu_seconds();
    const long switches_before = voluntary_switches();
    const auto start = Clock::now();
    key = kx_read_key(1);
    wall += std::chrono::duration<double>(Clock::now() - start).count();
    cpu += bench_remote::thread_cpu_seconds() - cpu_before;
    switches += voluntary_switches() - switches_before;
    caller.join();
  }
  if (key != '\r') {
    state.SkipWithError("the door did not get the caller's Enter");
    return;
  }
  state.counters["cpu_percent"] = wall > 0 ? 100 * cpu / wall : 0;
  state.counters["target_cpu_percent"] = kTargetCpuPercent;
  state.counters["wakeups/s"] = wall > 0 ? static_cast<double>(switches) / wall : 0;
  state.counters["target_wakeups/s"] = kTargetWakeupsPerSecond;
}

// What a door of the fifty reports through the pipe.
struct DoorReport {
  double cpu_seconds;  // the process's, fork to exit
  long wait_switches;  // the door thread's, in kx_read_key
};

// One door of the fifty, in its own process: waits for the caller's Enter
// as the single door does, and writes what it used to `report`. Exits 0
// when it got the Enter.
[[noreturn]] void run_one_idle_door(Driver driver, int report) {
  int result = 1;
  DoorReport mine{};
  {
    PtyCaller caller;
    if (caller.ok()) {
      bench_remote::RemoteDoor door(caller.slave_path(), driver);
      if (door.error().empty()) {
        caller.start([](PtyCaller& self) {
          if (!self.sleep_ms(kIdleSeconds * 1000)) return;
          const char enter = '\r';
          if (::write(self.master(), &enter, 1) != 1) return;
        });
        const long switches_before = voluntary_switches();
        if (kx_read_key(1) == '\r') result = 0;
        mine.wait_switches = voluntary_switches() - switches_before;
        caller.join();
      }
    }
  }
  mine.cpu_seconds = bench_remote::process_cpu_seconds();
  if (::write(report, &mine, sizeof mine) != sizeof mine) result = 1;
  _exit(result);
}

void BM_RemoteIdleFiftyDoors(benchmark::State& state, Driver driver) {
  double cpu = 0;
  double rusage_cpu = 0;
  double wall = 0;
  long switches = 0;
  long process_switches = 0;
  int failed = 0;
  for (auto _ : state) {
    int report[2] = {-1, -1};
    if (pipe(report) != 0) {
      state.SkipWithError("cannot make a pipe");
      return;
    }
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    const auto start = Clock::now();
    for (int door = 0; door < kDoors; ++door) {
      const pid_t child = fork();
      if (child == 0) run_one_idle_door(driver, report[1]);
      if (child < 0) ++failed;
    }
    ::close(report[1]);
    for (int status = 0; wait(&status) > 0;) {
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    wall += std::chrono::duration<double>(Clock::now() - start).count();
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    rusage_cpu +=
        seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_stime);
    process_switches += after.ru_nvcsw - before.ru_nvcsw;
    int reports = 0;
    for (DoorReport door{}; ::read(report[0], &door, sizeof door) == sizeof door; ++reports) {
      cpu += door.cpu_seconds;
      switches += door.wait_switches;
    }
    ::close(report[0]);
    if (reports != kDoors) ++failed;
  }
  if (failed != 0) {
    state.SkipWithError("a door did not get its caller's Enter");
    return;
  }
  state.counters["cpu_percent"] = wall > 0 ? 100 * cpu / wall : 0;
  state.counters["rusage_cpu_percent"] = wall > 0 ? 100 * rusage_cpu / wall : 0;
  state.counters["target_cpu_percent"] = kTargetCpuPercent;
  state.counters["wakeups/s"] = wall > 0 ? static_cast<double>(switches) / wall : 0;
  state.counters["process_wakeups/s"] = wall > 0 ? static_cast<double>(process_switches) / wall : 0;
  state.counters["target_wakeups/s"] = kTargetWakeupsPerSecond * kDoors;
}

}  // namespace

BENCHMARK_CAPTURE(BM_RemoteIdleReadKey, fossil, Driver::kFossil)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_RemoteIdleReadKey, uart, Driver::kInternalUart)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_RemoteIdleFiftyDoors, fossil, Driver::kFossil)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_RemoteIdleFiftyDoors, uart, Driver::kInternalUart)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
