// Checking a caller against a deny list of 100,000 entries that do not hold
// him, so the whole list is read, by each rule the checker compares with:
// the user file's exact one and the drop file's name, phone and date rules,
// which read every entry by what it means. Each must stay well under a
// second a list; the figures say what the rules cost beside the exact one.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/deny_list.h"

namespace {

using tarnwell::EntryRule;

constexpr int kEntries = 100000;

// A list of entries in the form a sysop types for `rule`, removed at the end.
class DenyListFile {
 public:
  explicit DenyListFile(EntryRule rule) {
    char pattern[] = "/tmp/kxbench-list-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd >= 0) close(fd);
    path_ = pattern;
    std::ofstream out(path_, std::ios::binary);
    char entry[64];
    for (int i = 0; i < kEntries; ++i) {
      switch (rule) {
        case EntryRule::kExact:
        case EntryRule::kPhone:
          std::snprintf(entry, sizeof entry, "(900) 555-%04d", i % 10000);
          break;
        case EntryRule::kDate:
          std::snprintf(entry, sizeof entry, "%02d-%02d-%04d", i % 12 + 1, i % 28 + 1, 1900 + i % 100);
          break;
        case EntryRule::kName:
          std::snprintf(entry, sizeof entry, "Caller  Number %06d", i);
          break;
      }
      out << entry << "\r\n";
    }
  }
  ~DenyListFile() { unlink(path_.c_str()); }
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

// A field on none of the lists.
const char* field_for(EntryRule rule) {
  switch (rule) {
    case EntryRule::kExact:
    case EntryRule::kPhone:
      return "612-555-0147";
    case EntryRule::kDate:
      return "02/29/12";
    case EntryRule::kName:
      return "Jane Caller";
  }
  return "";
}

void BM_DenyListWholeByRule(benchmark::State& state) {
  const auto rule = static_cast<EntryRule>(state.range(0));
  const DenyListFile list(rule);
  const tarnwell::WantedField wanted(rule, field_for(rule));
  for (auto _ : state) {
    kx_file* file = nullptr;
    if (kx_file_open(list.path(), KX_FILE_TEXT, KX_SHARE_COMPAT, &file) != 0) {
      state.SkipWithError("cannot open the list");
      return;
    }
    if (tarnwell::list_holds(file, wanted)) state.SkipWithError("the field is on the list");
    kx_file_close(file);
  }
  state.SetItemsProcessed(state.iterations() * kEntries);
  static const char* const names[] = {"exact", "name", "phone", "date"};
  state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_DenyListWholeByRule)
    ->Arg(static_cast<int>(EntryRule::kExact))
    ->Arg(static_cast<int>(EntryRule::kName))
    ->Arg(static_cast<int>(EntryRule::kPhone))
    ->Arg(static_cast<int>(EntryRule::kDate))
    ->Unit(benchmark::kMillisecond);

}  // namespace
