// Remote idle cost: the door waits in kx_read_key(1) (wait for a key) for a
// caller who types nothing for kIdleSeconds, then presses Enter; each
// driver. kx_read_key waits in a loop of kernel steps and time-slice
// releases (the idle wait), so this is what an idle door costs the machine.
//
// CPU time is the door thread's own, as the scheduler counts it
// (CLOCK_THREAD_CPUTIME_ID): the caller's thread only sleeps, and the
// process figure would also hold Google Benchmark's start-up. A fixed run
// of kIdleSeconds, one iteration.
//
// Counters: cpu_percent (of one core) against target_cpu_percent (1), and
// wakeups/s (the door thread's voluntary context switches a second, one per
// sleep in the idle wait) against target_wakeups/s (2).
//
// Fifty doors: as many processes, each a door on a pty of its own waiting
// the same way, as fifty nodes of a BBS with callers at a prompt. Their CPU
// together, each process's own from its fork to its exit as the scheduler
// counts it (CLOCK_PROCESS_CPUTIME_ID, reported through a pipe, so a door's
// set-up is in it), against 1 % of one core; wakeups (getrusage
// RUSAGE_CHILDREN) against 2 a second per door. rusage_cpu_percent is the
// same CPU from getrusage, whose tick samples charge whole ticks to a door
// that wakes on the tick.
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

constexpr int kIdleSeconds = 10;
constexpr double kTargetCpuPercent = 1;
constexpr double kTargetWakeupsPerSecond = 2;
constexpr int kDoors = 50;

long voluntary_switches() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw;
}

void BM_RemoteIdleReadKey(benchmark::State& state, Driver driver) {
  PtyCaller caller;
  if (!caller.ok()) {
    state.SkipWithError("cannot make a pty");
    return;
  }
  bench_remote::RemoteDoor door(caller.slave_path(), driver);
  if (!door.error().empty()) {
    state.SkipWithError(door.error().c_str());
    return;
  }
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

// One door of the fifty, in its own process: waits for the caller's Enter
// as the single door does, and writes the CPU it used to `report`. Exits 0
// when it got the Enter.
[[noreturn]] void run_one_idle_door(Driver driver, int report) {
  int result = 1;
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
        if (kx_read_key(1) == '\r') result = 0;
        caller.join();
      }
    }
  }
  const double cpu = bench_remote::process_cpu_seconds();
  if (::write(report, &cpu, sizeof cpu) != sizeof cpu) result = 1;
  _exit(result);
}

void BM_RemoteIdleFiftyDoors(benchmark::State& state, Driver driver) {
  double cpu = 0;
  double rusage_cpu = 0;
  double wall = 0;
  long switches = 0;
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
    switches += after.ru_nvcsw - before.ru_nvcsw;
    int reports = 0;
    for (double door_cpu = 0; ::read(report[0], &door_cpu, sizeof door_cpu) == sizeof door_cpu; ++reports) {
      cpu += door_cpu;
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
