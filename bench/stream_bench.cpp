// Reading a deny list the way the caller checker does: a text stream, line
// by line in pieces of 256 characters. A list of 100,000 phone numbers must
// be read in well under a second, with a few hundred reads of the disk.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "host/stream.h"

namespace {

class ListFile {
 public:
  explicit ListFile(int lines) {
    char pattern[] = "/tmp/kxbench-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd >= 0) close(fd);
    path_ = pattern;
    std::ofstream out(path_, std::ios::binary);
    for (int i = 0; i < lines; ++i) out << "555-" << 1000000 + i << "\r\n";
  }
  ~ListFile() { unlink(path_.c_str()); }
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

void BM_ReadDenyListLines(benchmark::State& state) {
  const ListFile list(static_cast<int>(state.range(0)));
  int64_t lines = 0;
  for (auto _ : state) {
    host::Stream in;
    if (in.open(list.path(), host::StreamOpen::kRead, host::StreamMode::kText) != 0) {
      state.SkipWithError("cannot open the list");
      return;
    }
    char piece[257];
    while (in.read_line(piece, sizeof piece)) ++lines;
  }
  state.SetItemsProcessed(lines);
}
BENCHMARK(BM_ReadDenyListLines)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_WriteTextLines(benchmark::State& state) {
  const ListFile target(0);
  for (auto _ : state) {
    host::Stream out;
    if (out.open(target.path(), host::StreamOpen::kWrite, host::StreamMode::kText) != 0) {
      state.SkipWithError("cannot create the file");
      return;
    }
    for (int i = 0; i < state.range(0); ++i) out.put_string("Exiting door with errorlevel 0\n");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteTextLines)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
