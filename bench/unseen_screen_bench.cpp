// The unseen local screen: the 1 MB display of display_bench.cpp in a
// local session whose console nobody sees, so that the emulator keeps the
// file from its last full clear on and draws nothing, against the same
// display on a seen console (drawn line by line), and the same display
// followed by a prompt; and the drawing of a full backlog (the display
// without its clears, up to the kept limit), the longest a reader of the
// unseen screen waits for its look.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/megabyte_art.h"
#include "door/base/upward.h"
#include "door/term/emulator.h"
#include "door/term/emulator_internal.h"
#include "kestrix/kestrix.h"
#include "tests/harness/fake_session.h"

namespace {


void show(benchmark::State& state, bool seen, bool prompt) {
  harness::LocalSession session(nullptr, harness::Quiet::kYes);
  session.fake.console.seen = seen;
  size_t size = 0;
  const std::string& file = bench_art::megabyte_art_file(&size);
  if (size == 0) {
    state.SkipWithError("the art files were not found");
    return;
  }
  kx_control.send_files_raw = 1;
  kx_control.more_prompts_on = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kx_show_file(file.c_str()));
    if (prompt) kx_write_text("\r\nPress a key to go on: ");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

// The display's lines without its clears up to the kept limit, kept as a
// display keeps them; only the catch-up is timed.
void BM_CatchUpFullBacklog(benchmark::State& state) {
  harness::LocalSession session(nullptr, harness::Quiet::kYes);
  session.fake.console.seen = false;
  size_t size = 0;
  std::ifstream in(bench_art::art_file(1, false, &size), std::ios::binary);
  std::string file(std::istreambuf_iterator<char>(in), {});
  file.resize(std::min(file.size(), file.rfind('\n', kestrix::emulator::kKeptLimit) + 1));
  size = file.size();
  if (size == 0 || file.empty()) {
    state.SkipWithError("the art files were not found");
    return;
  }
  kx_control.send_files_raw = 1;
  for (auto _ : state) {
    state.PauseTiming();
    kestrix::emulator_reset();
    for (size_t from = 0; from < file.size();) {
      size_t end = file.find('\n', from);
      end = end == std::string::npos ? file.size() : end + 1;
      const std::string line = file.substr(from, end - from);
      kestrix::write_emulated_bytes(line.c_str(), line.size(), false);
      from = end;
    }
    state.ResumeTiming();
    if (kestrix::emulator::kept_output_size() + 256 < size) {
      state.SkipWithError("the backlog was not kept whole");  // timing less would mislead
      break;
    }
    kestrix::draw_kept_output();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void BM_ShowMegabyteSeen(benchmark::State& state) { show(state, true, false); }
void BM_ShowMegabyteUnseen(benchmark::State& state) { show(state, false, false); }
void BM_ShowMegabyteThenPromptSeen(benchmark::State& state) { show(state, true, true); }
void BM_ShowMegabyteThenPromptUnseen(benchmark::State& state) { show(state, false, true); }

}  // namespace

BENCHMARK(BM_CatchUpFullBacklog)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowMegabyteSeen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowMegabyteUnseen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowMegabyteThenPromptSeen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowMegabyteThenPromptUnseen)->Unit(benchmark::kMillisecond);
