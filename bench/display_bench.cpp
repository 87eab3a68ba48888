// Display-file throughput: kx_show_file of a 1 MB ANSI file in a local
// session, the file made by repeating real art (the matrix screen, the
// file-search help and the welcome logo, their SAUCE records left off), on
// the fake host's headless screen. Reports bytes per second of file.
//
// Two forms: the usual one (files sent raw, each line emulated locally
// without forwarding) and with the codes acted on (send_files_raw off, so
// each line's bytes are drawn by the emulator as they are forwarded, in one
// send, which in a local session costs the kernel steps of a send); and the
// cost of one kernel step on its own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/megabyte_art.h"
#include "door/base/defaults.h"
#include "door/base/library_state.h"
#include "door/scrn/scrn.h"
#include "door/term/input_buffer.h"
#include "kestrix/kestrix.h"
#include "tests/harness/fake_session.h"

namespace {

// The harness's quiet local session, with no page prompts to wait on.
void quiet_display_settings(uint8_t send_raw) {
  kx_control.send_files_raw = send_raw;
  kx_control.more_prompts_on = 0;
}

void show(benchmark::State& state, uint8_t send_raw) {
  harness::LocalSession session(nullptr, harness::Quiet::kYes);
  size_t size = 0;
  const std::string& file = bench_art::megabyte_art_file(&size);
  if (size == 0) {
    state.SkipWithError("the art files were not found");
    return;
  }
  quiet_display_settings(send_raw);
  for (auto _ : state) benchmark::DoNotOptimize(kx_show_file(file.c_str()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void BM_ShowMegabyteAnsiFile(benchmark::State& state) { show(state, 1); }
void BM_ShowMegabyteAnsiFileCodesOn(benchmark::State& state) { show(state, 0); }

// One kernel step of the same local session: a file line costs about three.
void BM_KernelStepLocal(benchmark::State& state) {
  harness::LocalSession session(nullptr, harness::Quiet::kYes);
  quiet_display_settings(1);
  for (auto _ : state) kx_poll();
}

}  // namespace

BENCHMARK(BM_ShowMegabyteAnsiFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowMegabyteAnsiFileCodesOn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelStepLocal);
