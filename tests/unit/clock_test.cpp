#include "host/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "host/fake/fake_host.h"
#include "host/posix/posix_services.h"

namespace {

using host::LocalTime;
using host::fake::FakeHost;

TEST(TickCount, FollowsLocalTimeOfDay) {
  static const struct {
    int hour, minute, second, millisecond;
    uint32_t ticks;
  } cases[] = {
      {0, 0, 0, 0, 0},
      {0, 0, 1, 0, 18},           // 18.2 ticks a second
      {1, 0, 0, 0, 65543},        // 0x1800B0 / 24
      {12, 0, 0, 0, 0x1800B0 / 2},
      {23, 59, 59, 999, 0x1800AF},  // the last tick before the wrap
  };
  FakeHost fake;
  for (const auto& c : cases) {
    fake.clock.set_local(LocalTime{2026, 12, 22, c.hour, c.minute, c.second, 0}, c.millisecond);
    EXPECT_EQ(fake.clock.ticks(), c.ticks) << c.hour << ":" << c.minute << ":" << c.second;
  }
}

TEST(TickCount, WrapsToZeroAtMidnight) {
  FakeHost fake;
  fake.clock.set_local(LocalTime{2026, 12, 22, 23, 59, 59, 0}, 990);
  const uint32_t before = fake.clock.ticks();
  fake.clock.advance_ms(20);
  EXPECT_GT(before, 0x1800A0u);
  EXPECT_EQ(fake.clock.ticks(), 0u);
}

// The time of day is looked up once per second; every reading must still be
// the one worked out afresh, whichever way the clock moves between them.
TEST(TickCount, AgreesWithTheLocalTimeAtEveryReading) {
  static const struct {
    const char* name;
    int64_t ms;
  } readings[] = {
      {"start of a second", 946771199000},  {"same second, later", 946771199999},
      {"next second", 946771200000},         {"back a second", 946771199500},
      {"back a day", 946684800123},          {"same second again", 946684800999},
      {"across midnight", 946771200001},
  };
  FakeHost fake;
  fake.clock.utc_offset_seconds = 3600;
  for (const auto& r : readings) {
    fake.clock.set_ms(r.ms);
    const LocalTime t = fake.clock.local_time(r.ms / 1000);
    const int64_t of_day = (t.hour * 3600 + t.minute * 60 + t.second) * int64_t{1000} + r.ms % 1000;
    EXPECT_EQ(fake.clock.ticks(), host::ticks_of_day(of_day)) << r.name;
  }
}

// The coarse reading is the same calendar clock as of the system timer's
// last tick: never ahead of the precise one, behind it by at most a step
// (the smallest gap is taken, as the thread may lose the processor between
// the two reads), and moving with it.
TEST(PosixClock, CoarseReadingTrailsThePreciseOneByATimerStep) {
  constexpr int64_t kLongestTimerStepMs = 10;
  host::PosixClock clock;
  const int64_t first = clock.coarse_ms();
  int64_t smallest_gap = INT64_MAX;
  for (int reading = 0; reading < 1000; ++reading) {
    const int64_t coarse = clock.coarse_ms();
    const int64_t precise = clock.now_ms();
    ASSERT_LE(coarse, precise);
    smallest_gap = std::min(smallest_gap, precise - coarse);
  }
  EXPECT_LE(smallest_gap, kLongestTimerStepMs);
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * kLongestTimerStepMs));
  EXPECT_GE(clock.coarse_ms() - first, 2 * kLongestTimerStepMs);
}

TEST(FakeClock, AdvancesOnlyWhenTheDoorWaits) {
  FakeHost fake;
  const int64_t start = fake.clock.now_ms();
  EXPECT_EQ(host::clock().now_ms(), start);
  host::idle().wait(250);
  EXPECT_EQ(host::clock().now_ms(), start + 250);
  EXPECT_EQ(fake.idle.waits, 1);
}

TEST(FakeClock, LocalTimeRoundTripsWithAnOffset) {
  FakeHost fake;
  fake.clock.utc_offset_seconds = -5 * 3600;
  const LocalTime moment{1994, 12, 5, 13, 7, 42, 1};
  const int64_t seconds = fake.clock.make_calendar(moment);
  const LocalTime back = fake.clock.local_time(seconds);
  EXPECT_EQ(back.year, 1994);
  EXPECT_EQ(back.month, 12);
  EXPECT_EQ(back.day, 5);
  EXPECT_EQ(back.hour, 13);
  EXPECT_EQ(back.minute, 7);
  EXPECT_EQ(back.second, 42);
  EXPECT_EQ(back.weekday, 1);  // a Monday
}

}  // namespace
