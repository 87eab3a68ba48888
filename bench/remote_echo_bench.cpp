// Remote key echo latency: the caller at the master end of a pty types one
// character and times until its echo comes back, while the door sits in
// kx_read_line; every kLineLength characters the caller presses Enter, which
// ends that line, and the door starts the next. Both drivers.
//
// The caller waits for each echo before it types the next key, so every
// sample is one key's full round trip: the pty to the door's line, the
// idle wait waking, the driver taking the byte (the FOSSIL service's pump or
// the UART model's interrupt), the kernel step moving it to the input
// buffer, and the echo back out the same way.
//
// Counters: median_ms and p99_ms against target_median_ms (2) and
// target_p99_ms (10).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench/remote_harness.h"
#include "door/term/input.h"

namespace {

using bench_remote::Clock;
using bench_remote::Driver;
using bench_remote::PtyCaller;

constexpr int kSamples = 2000;
constexpr int kLineLength = 20;
constexpr int kLines = kSamples / kLineLength;
constexpr int kEchoTimeoutMs = 2000;
// Past this many lost echoes the caller stops waiting for them and only
// types on, so that a door that has stopped echoing ends its lines soon.
constexpr int kMostLost = 10;
constexpr double kTargetMedianMs = 2;
constexpr double kTargetP99Ms = 10;

// Reads until `wanted` arrives; false on time-out (or a stopped caller).
bool read_until(PtyCaller& caller, char wanted) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(kEchoTimeoutMs);
  char buffer[64];
  while (Clock::now() < deadline && !caller.stopping()) {
    if (!caller.wait_readable(kEchoTimeoutMs)) continue;
    const ssize_t got = ::read(caller.master(), buffer, sizeof buffer);
    if (got > 0 && std::find(buffer, buffer + got, wanted) != buffer + got) return true;
  }
  return false;
}

struct EchoTimes {
  std::vector<double> ms;
  int lost = 0;
};

// Types `key` and, when `wait` is set, waits until `echo_ends_with` comes
// back; false when the key or its echo was lost.
bool type_key(PtyCaller& caller, char key, char echo_ends_with, bool wait) {
  if (::write(caller.master(), &key, 1) != 1) return false;
  return !wait || read_until(caller, echo_ends_with);
}

// The caller's body: kSamples keys, Enter after each kLineLength. A lost
// echo is counted and typing goes on, so the door's lines still end.
void type_and_time(PtyCaller& caller, EchoTimes* times) {
  times->ms.reserve(kSamples);
  for (int sample = 0; sample < kSamples && !caller.stopping(); ++sample) {
    const bool wait = times->lost < kMostLost;
    const char key = static_cast<char>('a' + sample % 26);
    const auto start = Clock::now();
    if (!type_key(caller, key, key, wait)) {
      ++times->lost;
    } else if (wait) {
      times->ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    // The line's end echoes as LF CR.
    if ((sample + 1) % kLineLength == 0 && !type_key(caller, '\r', '\r', wait)) ++times->lost;
  }
}

double percentile(std::vector<double> sorted_copy, double fraction) {
  std::sort(sorted_copy.begin(), sorted_copy.end());
  const size_t rank = static_cast<size_t>(std::ceil(fraction * static_cast<double>(sorted_copy.size())));
  return sorted_copy[std::min(sorted_copy.size(), std::max<size_t>(rank, 1)) - 1];
}

void BM_RemoteKeyEcho(benchmark::State& state, Driver driver) {
  EchoTimes times;  // outlives the caller's thread, which fills it
  bench_remote::CallerRun run(state, driver);
  if (!run.ok()) return;
  PtyCaller& caller = run.caller();
  for (auto _ : state) {
    caller.start([&times](PtyCaller& self) { type_and_time(self, &times); });
    char line[kLineLength + 1];
    for (int entered = 0; entered < kLines; ++entered) kx_read_line(line, kLineLength, 32, 126);
    caller.join();
  }
  if (times.lost != 0 || times.ms.empty()) {
    state.SkipWithError("echoes were lost");
    return;
  }
  state.counters["median_ms"] = percentile(times.ms, 0.5);
  state.counters["p99_ms"] = percentile(times.ms, 0.99);
  state.counters["target_median_ms"] = kTargetMedianMs;
  state.counters["target_p99_ms"] = kTargetP99Ms;
  state.counters["samples"] = static_cast<double>(times.ms.size());
}

}  // namespace

BENCHMARK_CAPTURE(BM_RemoteKeyEcho, fossil, Driver::kFossil)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RemoteKeyEcho, uart, Driver::kInternalUart)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
