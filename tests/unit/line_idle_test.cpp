// The idle wait and the open lines: it wakes for caller input, does not
// spin on input nobody takes, and keeps queued output moving while it sleeps.
#include <chrono>
#include <string>
#include <thread>

#include "host/clock.h"
#include "host/idle.h"
#include "pty_pair.h"

namespace host {
namespace {

using test::elapsed_ms;
using test::write_fd;

// Far longer than any wake should take; a wait that runs this long missed
// its wake-up.
constexpr int kLongWaitMs = 10000;

using LineIdleTest = test::SocketLineTest;

// Waiting until due sleeps until the moment someone said, not in slices,
// and at most kLongestSleepMs when nobody said anything. Lower bounds are
// what must hold; the upper ones only catch a wait that never ended.
TEST_F(LineIdleTest, WaitingUntilDueSleepsUntilTheMomentGiven) {
  static const struct {
    const char* name;
    int64_t due_in_ms;  // INT64_MAX: nothing said
    int64_t at_least_ms;
    int64_t below_ms;
  } cases[] = {
      {"due in 300 ms", 300, 250, kLongWaitMs / 2},
      {"nothing due", INT64_MAX, kLongestSleepMs - 50, kLongWaitMs / 2},
      {"already due", -100, 0, kLongestSleepMs / 2},
  };
  for (const auto& c : cases) {
    if (c.due_in_ms != INT64_MAX) idle().due_at(clock().now_ms() + c.due_in_ms);
    const auto start = std::chrono::steady_clock::now();
    idle().wait(kUntilDue);
    const int64_t waited = elapsed_ms(start);
    EXPECT_GE(waited, c.at_least_ms) << c.name;
    EXPECT_LT(waited, c.below_ms) << c.name;
  }
}

TEST_F(LineIdleTest, WakesWhenTheCallerTypes) {
  std::thread caller([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    write_fd(pair_[1], "k");
  });
  const auto start = std::chrono::steady_clock::now();
  idle().wait(kLongWaitMs);
  const int64_t waited = elapsed_ms(start);
  caller.join();
  EXPECT_LT(waited, kLongWaitMs / 2);
  uint8_t byte = 0;
  EXPECT_EQ(line_->read(&byte, 1), 1u);
  EXPECT_EQ(byte, 'k');
}

TEST_F(LineIdleTest, InputNobodyTakesDoesNotCutSleepShort) {
  write_fd(pair_[1], "ab");
  const auto first = std::chrono::steady_clock::now();
  idle().wait(kLongWaitMs);
  EXPECT_LT(elapsed_ms(first), kLongWaitMs / 2) << "fresh input wakes";

  const auto second = std::chrono::steady_clock::now();
  idle().wait(200);
  EXPECT_GE(elapsed_ms(second), 150) << "the same unread input must not make the wait spin";

  uint8_t byte = 0;
  ASSERT_EQ(line_->read(&byte, 1), 1u);  // taken in part: what is left may move
  const auto third = std::chrono::steady_clock::now();
  idle().wait(kLongWaitMs);
  EXPECT_LT(elapsed_ms(third), kLongWaitMs / 2);
}

}  // namespace
}  // namespace host
