// The unseen local screen: the 1 MB display of display_bench.cpp in a
// local session whose console nobody sees, so that the emulator keeps the
// file and draws it as kx_show_file returns, against the same display on a
// seen console (drawn line by line), and the same display followed by a
// prompt, to show where the drawing is paid for; and the drawing of the
// kept megabyte on its own, which is what the unseen display pays as it
// returns, after the caller has its bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/megabyte_art.h"
#include "door/base/upward.h"
#include "door/term/emulator.h"
#include "kestrix/kestrix.h"
#include "tests/harness/fake_session.h"

namespace {

constexpr size_t kKeptBytes = 1000000;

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

// The file's lines up to a million bytes, just under the limit, kept as a
// display keeps them; only the catch-up is timed.
void BM_CatchUpMegabyte(benchmark::State& state) {
  harness::LocalSession session(nullptr, harness::Quiet::kYes);
  session.fake.console.seen = false;
  size_t size = 0;
  std::ifstream in(bench_art::megabyte_art_file(&size), std::ios::binary);
  std::string file(std::istreambuf_iterator<char>(in), {});
  file.resize(std::min(file.size(), file.rfind('\n', kKeptBytes) + 1));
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
    if (!kestrix::screen_behind) {
      state.SkipWithError("nothing was kept");  // timing nothing would run for ever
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

BENCHMARK(BM_CatchUpMegabyte)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowMegabyteSeen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowMegabyteUnseen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowMegabyteThenPromptSeen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowMegabyteThenPromptUnseen)->Unit(benchmark::kMillisecond);
