// Remote display throughput: kx_show_file of the 1 MB ANSI file to a caller
// at the master end of a pty and to a caller at the far end of a TCP
// connection, through the FOSSIL service and through the internal UART
// driver on the UART and PIC models, against the line's own limit measured
// in the same run: /bin/cat of the same file into the same kind of pty or
// socket, drained by the same caller code. A cat run goes before each of
// the door's, so that both see the same load on a shared machine.
//
// Both sides of a case are timed the same way, to the last byte at the
// caller (the newest byte's arrival), so output still queued in the driver
// or the line when kx_show_file returns is paid for; the door then waits in
// the idle wait, as a door draining its output does. Where the time starts
// is the case's:
//   fossil_tcp   from the first byte: neither cat's start-up nor the door's
//                opening of the file counts
//   uart_tcp     from the start (cat spawned, kx_show_file called): the
//                door's work before its first batch counts too
//   fossil_pty,  from the start, as the pty figures were always taken, so
//   uart_pty     that they compare with earlier builds' like for like
//
// Each case runs as repetitions of a few interleaved pairs; the counters
// are per repetition, and the median row is the figure to read, since a
// shared machine's load swings a single repetition.
//
// Counters: door_MB/s and cat_MB/s (millions of bytes a second), and the
// door's time as a multiple of cat's (door/cat_x) next to its limit
// (limit_door/cat_x): 2 for FOSSIL to a TCP caller, 6 for the UART driver
// to one. The pty figures have no fixed limit ("no slower than before");
// their limit shows as 0.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/megabyte_art.h"
#include "bench/remote_harness.h"
#include "door/term/display.h"
#include "host/host.h"
#include "host/idle.h"

namespace {

using bench_remote::CallerKind;
using bench_remote::Driver;
using bench_remote::Timing;

// Door time / cat time.
constexpr double kFossilTcpLimit = 2;
constexpr double kUartTcpLimit = 6;

Timing case_timing(Driver driver, CallerKind kind) {
  return driver == Driver::kFossil && kind == CallerKind::kTcp ? Timing::kFromFirstByte : Timing::kFromStart;
}

double case_limit(Driver driver, CallerKind kind) {
  if (kind != CallerKind::kTcp) return 0;
  return driver == Driver::kFossil ? kFossilTcpLimit : kUartTcpLimit;
}

void BM_RemoteShowFile(benchmark::State& state, Driver driver, CallerKind kind) {
  bench_remote::DisplayRun run(state, driver, kind);
  if (!run.ok()) return;
  const std::string& file = run.file();
  const size_t size = run.size();
  bench_remote::ByteCount& count = run.count();
  const Timing timing = case_timing(driver, kind);

  uint64_t expected = 0;
  double door_seconds = 0;
  double cat_seconds_sum = 0;
  for (auto _ : state) {
    std::string error;
    const double cat_run = bench_remote::cat_seconds(file, size, kind, timing, &error);
    if (cat_run < 0) {
      state.SkipWithError(error.c_str());
      break;
    }
    cat_seconds_sum += cat_run;

    const double seconds = bench_remote::show_file_seconds(file, run.sent_size(), count, &expected, timing, &error);
    if (seconds < 0) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.SetIterationTime(seconds);
    door_seconds += seconds;
  }
  state.SetBytesProcessed(static_cast<int64_t>(count.received()));
  // Each side's rate in the bytes it put on the line; the ratio is of the
  // times, so the door's mended line feeds count against it.
  const auto megabytes_per_second = [](uint64_t bytes, double seconds) {
    return seconds > 0 ? static_cast<double>(bytes) / seconds / 1e6 : 0;
  };
  const uint64_t runs = state.iterations();
  state.counters["door_MB/s"] = megabytes_per_second(expected, door_seconds);
  state.counters["cat_MB/s"] = megabytes_per_second(runs * size, cat_seconds_sum);
  state.counters["door/cat_x"] = cat_seconds_sum > 0 ? door_seconds / cat_seconds_sum : 0;
  state.counters["limit_door/cat_x"] = case_limit(driver, kind);
}

// Eight interleaved pairs a repetition, nine repetitions: the median of
// nine is steady where one run of eight swings with the machine's load.
void ShowFileRuns(benchmark::internal::Benchmark* bench) {
  bench->UseManualTime()->Iterations(8)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK_CAPTURE(BM_RemoteShowFile, fossil_pty, Driver::kFossil, CallerKind::kPty)->Apply(ShowFileRuns);
BENCHMARK_CAPTURE(BM_RemoteShowFile, uart_pty, Driver::kInternalUart, CallerKind::kPty)->Apply(ShowFileRuns);
BENCHMARK_CAPTURE(BM_RemoteShowFile, fossil_tcp, Driver::kFossil, CallerKind::kTcp)->Apply(ShowFileRuns);
BENCHMARK_CAPTURE(BM_RemoteShowFile, uart_tcp, Driver::kInternalUart, CallerKind::kTcp)->Apply(ShowFileRuns);
