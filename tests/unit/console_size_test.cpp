// curses is told the terminal's size clamped, so its screens stay a few
// megabytes at any size a terminal reports.
#include "host/posix/console_size.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(ConsoleSize, AbsurdSizesAreClampedAndOrdinaryOnesKept) {
  static const struct {
    ConsoleSize terminal;
    ConsoleSize told;
  } cases[] = {
      {{25, 80}, {25, 80}},
      {{24, 80}, {24, 80}},
      {{10, 40}, {10, 40}},
      {{135, 480}, {135, 480}},
      {{kMostConsoleRows, kMostConsoleColumns}, {kMostConsoleRows, kMostConsoleColumns}},
      {{4096, 4096}, {kMostConsoleRows, kMostConsoleColumns}},
      {{10000, 10000}, {kMostConsoleRows, kMostConsoleColumns}},
      {{65535, 80}, {kMostConsoleRows, 80}},
      {{25, 65535}, {25, kMostConsoleColumns}},
      {{0, 0}, {0, 0}},
  };
  for (const auto& c : cases) {
    const ConsoleSize told = clamp_console_size(c.terminal);
    EXPECT_EQ(told, c.told) << c.terminal.height << "x" << c.terminal.width;
  }
}

}  // namespace
}  // namespace host
