// The unseen local screen: the 1 MB display of display_bench.cpp in a
// local session whose console nobody sees, so that the emulator keeps the
// file and draws it as kx_show_file returns, against the same display on a
// seen console (drawn line by line), and the same display followed by a
// prompt, to show where the drawing is paid for.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/megabyte_art.h"
#include "door/kestrix.h"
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

void BM_ShowMegabyteSeen(benchmark::State& state) { show(state, true, false); }
void BM_ShowMegabyteUnseen(benchmark::State& state) { show(state, false, false); }
void BM_ShowMegabyteThenPromptSeen(benchmark::State& state) { show(state, true, true); }
void BM_ShowMegabyteThenPromptUnseen(benchmark::State& state) { show(state, false, true); }

}  // namespace

BENCHMARK(BM_ShowMegabyteSeen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowMegabyteUnseen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowMegabyteThenPromptSeen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowMegabyteThenPromptUnseen)->Unit(benchmark::kMillisecond);
