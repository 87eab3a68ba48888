// What the caller's character set costs: kx_show_file of the 1 MB ANSI file
// to a caller at the master end of a pty, once as code page 437 (bytes as
// they are) and once translated for a UTF-8 caller on a modern terminal,
// the two runs taking turns in every iteration so that both see the same
// load. Time runs until the caller has counted every byte the door sends
// for the file; how many that is in each form is learnt by an untimed run
// of each before the first iteration (the door mends bare line feeds of
// ANSI files, so it is not the file's size).
//
// What the translation itself costs is timed beside the door: the same
// translator turning the file into its UTF-8 form, on the benchmark's
// thread, as a share of the time a CP437 showing takes on average
// (translation_%, at most target_translation_% = 15) and of the fastest
// one (translation_of_fastest_%, the same share should the line always
// run at its best). The two showings' rates are given too,
// but they follow the line more than the translation: the UTF-8 form is
// longer (utf8/cp437_bytes_%), and a pty that fills up paces either form.
//
// Counters: cp437_MB/s and utf8_MB/s (file bytes a second, millions),
// utf8/cp437_%, utf8/cp437_bytes_%, utf8/cp437_wire_rate_% (bytes on the
// line a second, UTF-8 against CP437: near 100 when the line, not the
// door, sets the pace), translation_%, its target and
// translation_of_fastest_%. Percent, because the console prints a ratio
// below 1 with a milli prefix.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/megabyte_art.h"
#include "bench/remote_harness.h"
#include "door/term/display.h"
#include "host/caller_line.h"
#include "host/caller_terminal.h"
#include "host/host.h"
#include "host/idle.h"
#include "host/output_translator.h"

namespace {

using bench_remote::Clock;
using bench_remote::Driver;

constexpr double kTargetPercent = 15;
constexpr auto kDeliveryTimeout = std::chrono::seconds(30);

std::string read_whole(const std::string& path) {
  std::string bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
    std::fclose(file);
  }
  return bytes;
}

// Seconds the translator takes to turn the file into its UTF-8 form for a
// modern terminal, `runs` times, in the caller's line's pieces.
double translation_seconds(const std::string& file, int64_t runs) {
  const std::string contents = read_whole(file);
  host::OutputTranslator translator;
  translator.set_charset(host::CallerCharset::kUtf8);
  translator.set_profile(host::TerminalProfile::kModern);
  std::vector<char> wire(host::CallerLine::kPiece * host::OutputTranslator::kMaxExpansion);
  const auto start = Clock::now();
  for (int64_t run = 0; run < runs; ++run) {
    for (size_t at = 0; at < contents.size(); at += host::CallerLine::kPiece) {
      const size_t piece = std::min(contents.size() - at, host::CallerLine::kPiece);
      translator.translate(reinterpret_cast<const uint8_t*>(contents.data()) + at, piece, wire.data());
      benchmark::DoNotOptimize(wire.data());
    }
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_RemoteShowFileCharset(benchmark::State& state, Driver driver) {
  bench_remote::DisplayRun run(state, driver);
  if (!run.ok()) return;
  const std::string& file = run.file();
  const size_t size = run.size();
  bench_remote::ByteCount& count = run.count();
  host::CallerTerminal& terminal = host::caller_terminal();
  const auto choose = [&terminal](int utf8) {
    terminal.charset = utf8 ? host::CallerCharset::kUtf8 : host::CallerCharset::kCp437;
    terminal.profile = utf8 ? host::TerminalProfile::kModern : host::TerminalProfile::kPc;
  };
  // What the caller has once the door has been quiet for a second.
  const auto settled_count = [&count] {
    uint64_t seen = count.received();
    for (auto quiet_since = Clock::now(); Clock::now() - quiet_since < std::chrono::seconds(1);) {
      host::idle().wait(1);
      if (count.received() != seen) {
        seen = count.received();
        quiet_since = Clock::now();
      }
    }
    return seen;
  };
  uint64_t wire_bytes[2] = {0, 0};  // what one showing sends: CP437, UTF-8
  for (int utf8 = 0; utf8 < 2; ++utf8) {
    choose(utf8);
    const uint64_t before = settled_count();
    kx_show_file(file.c_str());
    wire_bytes[utf8] = settled_count() - before;
  }

  uint64_t expected = count.received();
  double seconds[2] = {0, 0};  // CP437, UTF-8
  double fastest_cp437 = 1e9;  // the line at its best: the strictest share
  for (auto _ : state) {
    double iteration = 0;  // this iteration's two showings
    for (int utf8 = 0; utf8 < 2; ++utf8) {
      choose(utf8);
      expected += wire_bytes[utf8];
      const auto start = Clock::now();
      if (kx_show_file(file.c_str()) == 0) {
        state.SkipWithError("kx_show_file did not find the file");
        return;
      }
      Clock::time_point last;
      if (!count.wait_for(expected, kDeliveryTimeout, [] { host::idle().wait(1); }, &last)) {
        state.SkipWithError("the caller did not receive what the door sent");
        return;
      }
      const double run = std::chrono::duration<double>(last - start).count();
      seconds[utf8] += run;
      iteration += run;
      if (!utf8 && run < fastest_cp437) fastest_cp437 = run;
    }
    state.SetIterationTime(iteration);
  }
  choose(0);
  const double runs = static_cast<double>(state.iterations());
  const auto rate = [&](double total) { return total > 0 ? runs * static_cast<double>(size) / total / 1e6 : 0; };
  state.counters["cp437_MB/s"] = rate(seconds[0]);
  state.counters["utf8_MB/s"] = rate(seconds[1]);
  state.counters["utf8/cp437_%"] = 100 * rate(seconds[1]) / rate(seconds[0]);
  const double translating = translation_seconds(file, state.iterations()) / runs;  // one file
  state.counters["translation_%"] = 100 * translating / (seconds[0] / runs);
  state.counters["translation_of_fastest_%"] = 100 * translating / fastest_cp437;
  state.counters["target_translation_%"] = kTargetPercent;
  state.counters["utf8/cp437_wire_rate_%"] = 100 * (static_cast<double>(wire_bytes[1]) / seconds[1]) /
                                             (static_cast<double>(wire_bytes[0]) / seconds[0]);
  state.counters["utf8/cp437_bytes_%"] = 100.0 * static_cast<double>(wire_bytes[1]) / static_cast<double>(wire_bytes[0]);
}

}  // namespace

BENCHMARK_CAPTURE(BM_RemoteShowFileCharset, fossil, Driver::kFossil)
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RemoteShowFileCharset, uart, Driver::kInternalUart)
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);
