// Local screen throughput: a megabyte of text through the 23-row user window,
// scrolling all the way, as a long display file would arrive.

#include <benchmark/benchmark.h>

#include <string>

#include "door/scrn/scrn.h"
#include "host/fake/fake_host.h"

namespace {

std::string megabyte_of_lines() {
  const std::string line =
      "The quick brown fox jumps over the lazy dog while the sysop watches.\r\n";  // 68 + CR LF
  std::string text;
  while (text.size() + line.size() <= (1u << 20)) text += line;
  return text;
}

void BM_WriteStringScrolling(benchmark::State& state) {
  host::fake::FakeHost fake;
  phys_setup();
  phys_set_window(1, 1, 80, 23);
  const std::string text = megabyte_of_lines();
  for (auto _ : state) {
    phys_write_string(text.c_str());
    benchmark::DoNotOptimize(phys_buffer[0]);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_WriteStringScrolling)->Unit(benchmark::kMillisecond);

}  // namespace
