// What a pty's slave can estimate of the bytes its reader has not read:
// writes that fill the pty, what it accepted since, and the time that
// passed, on a clock of the test's own.
#include "host/pty_unread.h"

#include <gtest/gtest.h>

namespace host {
namespace {

using Estimate = PtyUnreadEstimate;
constexpr size_t kCapacity = Estimate::kPtyCapacity;

// A reader taking `per_step` bytes every `step_ms` from a pty kept full:
// each write fills it in part with the room the reader freed.
void keep_full(Estimate* estimate, int64_t* now, int steps, int64_t step_ms, size_t per_step) {
  for (int i = 0; i < steps; ++i) {
    *now += step_ms;
    estimate->wrote(*now, 8192, per_step);
  }
}

TEST(PtyUnreadEstimate, APtyThatNeverFilledHasNothingUnconfirmed) {
  Estimate estimate;
  estimate.wrote(0, 4096, 4096);
  estimate.wrote(5, 4096, 4096);
  EXPECT_FALSE(estimate.ever_full());
  EXPECT_EQ(estimate.unconfirmed(5), 0u);
}

TEST(PtyUnreadEstimate, AFullPtyHoldsNoMoreThanTheDoorWrote) {
  Estimate estimate;
  estimate.wrote(0, 4096, 300);  // the pty was nearly full of someone else's bytes
  EXPECT_TRUE(estimate.ever_full());
  EXPECT_EQ(estimate.unconfirmed(0), 300u);
}

// The reader's pace is what the pty accepted between the writes that
// filled it in part, whatever the refusals between them say.
TEST(PtyUnreadEstimate, ThePaceIsWhatThePtyAcceptedBetweenPartialWrites) {
  static const struct {
    const char* name;
    int64_t step_ms;
    size_t per_step;
    double pace;  // bytes a millisecond
  } cases[] = {
      {"12 KB a second, room freed 3584 bytes at a time", 300, 3584, 3584.0 / 300},
      {"100 KB a second", 36, 3584, 3584.0 / 36},
      {"a fast reader", 1, 3584, 3584.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Estimate estimate;
    int64_t now = 0;
    estimate.wrote(now, 8192, 8000);
    keep_full(&estimate, &now, 10, c.step_ms, c.per_step);
    estimate.wrote(now + 1, 4096, 0);  // refused: full, but no room freed
    EXPECT_NEAR(estimate.pace(), c.pace, c.pace * 0.01);
  }
}

// Once the door's queues are empty the linger counts the full pty down at
// the slowed pace after the margin: a reader at the measured pace has read
// it all before the count reaches 0.
TEST(PtyUnreadEstimate, TheLingerGivesTheReaderTheTimeItNeedsPlusAMargin) {
  Estimate estimate;
  int64_t now = 0;
  estimate.wrote(now, 8192, 8000);
  keep_full(&estimate, &now, 10, 300, 3584);  // about 12 KB a second
  const double pace = estimate.pace();
  const int64_t read_all_ms = static_cast<int64_t>(kCapacity / pace);
  EXPECT_EQ(estimate.unconfirmed(now), kCapacity);
  EXPECT_EQ(estimate.unconfirmed(now + Estimate::kLingerMarginMs), kCapacity);
  EXPECT_GT(estimate.unconfirmed(now + read_all_ms), 0u) << "still lingering when the reader is done";
  const int64_t linger_ms = Estimate::kLingerMarginMs + static_cast<int64_t>(kCapacity / (pace * Estimate::kPaceShare)) + 1;
  EXPECT_EQ(estimate.unconfirmed(now + linger_ms), 0u);
  EXPECT_LT(linger_ms, Estimate::kLingerCapMs);
}

TEST(PtyUnreadEstimate, AReaderThatStoppedIsWaitedForNoLongerThanTheCap) {
  Estimate estimate;
  estimate.wrote(0, 8192, 8000);
  estimate.wrote(10000, 8192, 100);  // 100 bytes in 10 s
  EXPECT_GT(estimate.unconfirmed(10000 + Estimate::kLingerCapMs - 1), 0u);
  EXPECT_EQ(estimate.unconfirmed(10000 + Estimate::kLingerCapMs), 0u);
}

// After the pty filled, bytes written later with room to spare are still
// counted: the level drains at the pace, and what came is added.
TEST(PtyUnreadEstimate, BytesWrittenAfterThePtyDrainedAreWaitedFor) {
  Estimate estimate;
  int64_t now = 0;
  estimate.wrote(now, 8192, 8000);
  keep_full(&estimate, &now, 10, 300, 3584);
  now += 60000;  // the door waited a minute: the pty has long been read
  EXPECT_EQ(estimate.unconfirmed(now), 0u);
  estimate.wrote(now, 3000, 3000);
  EXPECT_EQ(estimate.unconfirmed(now), 3000u);
  EXPECT_GT(estimate.unconfirmed(now + 200), 0u);
  EXPECT_EQ(estimate.unconfirmed(now + 1000), 0u);
}

}  // namespace
}  // namespace host
