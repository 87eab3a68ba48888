// Waits on the door's own clock: an application loop that yields on every
// pass until 100 ms of its own clock have passed, and the library's timed
// wait for a key of 100 ms, for a silent caller on a pty; each driver.
//
// kx_yield_cpu returns at once, so the loop takes its own 100 ms (and spins
// a core, as such a loop does); kx_wait_for_key sleeps through the idle
// wait and wakes for the deadline. Counters: wait_ms against target_wait_ms
// (100), and cpu_percent of the door thread for the timed wait.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/remote_harness.h"
#include "door/plat/plat.h"
#include "door/term/input.h"

namespace {

using bench_remote::Clock;
using bench_remote::Driver;

constexpr int kWaitMs = 100;

enum class Wait { kYieldLoop, kWaitForKey };

void BM_RemoteTimedWait(benchmark::State& state, Driver driver, Wait wait) {
  bench_remote::CallerRun run(state, driver);
  if (!run.ok()) return;
  double wall = 0;
  double cpu = 0;
  for (auto _ : state) {
    const double cpu_before = bench_remote::thread_cpu_seconds();
    const auto start = Clock::now();
    if (wait == Wait::kYieldLoop) {
      while (Clock::now() - start < std::chrono::milliseconds(kWaitMs)) kx_yield_cpu();
    } else {
      benchmark::DoNotOptimize(kx_wait_for_key(kWaitMs));
    }
    wall += std::chrono::duration<double>(Clock::now() - start).count();
    cpu += bench_remote::thread_cpu_seconds() - cpu_before;
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["wait_ms"] = 1000 * wall / iterations;
  state.counters["target_wait_ms"] = kWaitMs;
  state.counters["cpu_percent"] = wall > 0 ? 100 * cpu / wall : 0;
}

}  // namespace

BENCHMARK_CAPTURE(BM_RemoteTimedWait, yield_loop_fossil, Driver::kFossil, Wait::kYieldLoop)
    ->Iterations(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RemoteTimedWait, yield_loop_uart, Driver::kInternalUart, Wait::kYieldLoop)
    ->Iterations(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RemoteTimedWait, wait_for_key_fossil, Driver::kFossil, Wait::kWaitForKey)
    ->Iterations(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RemoteTimedWait, wait_for_key_uart, Driver::kInternalUart, Wait::kWaitForKey)
    ->Iterations(10)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
