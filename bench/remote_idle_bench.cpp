// Remote idle cost: the door waits in kx_read_key(1) (wait for a key) for a
// caller who types nothing for kIdleSeconds, then presses Enter; each
// driver. kx_read_key waits in a loop of kernel steps and time-slice
// releases (the idle wait), so this is what an idle door costs the machine.
//
// CPU time is the door thread's own (getrusage RUSAGE_THREAD, user plus
// system): the caller's thread only sleeps, and the process figure would
// also hold Google Benchmark's start-up. A fixed run of kIdleSeconds, one
// iteration.
//
// Counters: cpu_percent (of one core) against target_cpu_percent (1), and
// wakeups/s (the door thread's voluntary context switches a second, one per
// sleep in the idle wait) to show how often the wait comes back.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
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
