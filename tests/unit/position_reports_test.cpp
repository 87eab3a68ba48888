/*
 * Feeds terminal input through a filter that takes cursor position reports, ESC [ row ; column R,
 * out of the keystrokes. The helper passes a list of reads to one filter, which holds an
 * unfinished sequence between them, and then releases what is still held. Keys, report count and
 * last position are gathered in an Outcome for comparison.
 */
#include "host/position_reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

struct Outcome {
  std::string keys;
  uint32_t reports = 0;
  PositionReportFilter::Report last{0, 0};
};

Outcome filtered(const std::vector<std::string>& reads) {
  PositionReportFilter filter;
  Outcome outcome;
  for (const std::string& read : reads) {
    filter.filter(reinterpret_cast<const uint8_t*>(read.data()), read.size(), &outcome.keys, &outcome.last,
                  &outcome.reports);
  }
  // Without the release, a sequence cut short, such as ESC [ 2 ; at the end of input, would be
  // lost from the keys.
  filter.release(&outcome.keys);
  return outcome;
}

// Anything that is not a complete report comes back byte for byte. Seven digits are refused as a
// report, while 99999 and 70000 are accepted and clamped to 65535.
TEST(PositionReports, TakenOutOfTheKeys) {
  static const struct {
    const char* name;
    std::vector<std::string> reads;
    std::string keys;
    uint32_t reports;
    uint16_t row, column;
  } cases[] = {
      {"a report alone", {"\x1b[12;40R"}, "", 1, 12, 40},
      {"between keys", {"a\x1b[1;1Rb"}, "ab", 1, 1, 1},
      {"split in three", {"x\x1b[", "24;1", "32Ry"}, "xy", 1, 24, 132},
      {"two, the last kept", {"\x1b[1;2R\x1b[25;80R"}, "", 2, 25, 80},
      {"a cursor key is a key", {"\x1b[A\x1b[1;5C"}, "\x1b[A\x1b[1;5C", 0, 0, 0},
      {"Esc pressed alone", {"\x1b", "x"}, "\x1bx", 0, 0, 0},
      {"Esc, then a report", {"\x1b\x1b[3;4R"}, "\x1b", 1, 3, 4},
      {"no column", {"\x1b[12R"}, "\x1b[12R", 0, 0, 0},
      {"no row", {"\x1b[;5R"}, "\x1b[;5R", 0, 0, 0},
      {"empty column", {"\x1b[5;R"}, "\x1b[5;R", 0, 0, 0},
      {"too many digits", {"\x1b[1234567;1R"}, "\x1b[1234567;1R", 0, 0, 0},
      {"cut short at the end", {"a\x1b[2;"}, "a\x1b[2;", 0, 0, 0},
      {"a huge value is clamped", {"\x1b[99999;70000R"}, "", 1, 65535, 65535},
  };
  for (const auto& c : cases) {
    const Outcome outcome = filtered(c.reads);
    EXPECT_EQ(outcome.keys, c.keys) << c.name;
    EXPECT_EQ(outcome.reports, c.reports) << c.name;
    if (c.reports > 0) {
      EXPECT_EQ(outcome.last.row, c.row) << c.name;
      EXPECT_EQ(outcome.last.column, c.column) << c.name;
    }
  }
}

TEST(PositionReports, SplitAtEveryByte) {
  const std::string input = "k\x1b[7;80Rz\x1b[Bq\x1b[25;132R";
  // The bounds include both ends, so an empty first or second read is covered too.
  for (size_t split = 0; split <= input.size(); ++split) {
    const Outcome outcome = filtered({input.substr(0, split), input.substr(split)});
    EXPECT_EQ(outcome.keys, "kz\x1b[Bq") << "split at " << split;
    EXPECT_EQ(outcome.reports, 2u) << "split at " << split;
    EXPECT_EQ(outcome.last.column, 132) << "split at " << split;
  }
}

}  // namespace
}  // namespace host
