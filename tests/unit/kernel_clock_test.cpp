// The kernel's clocks: the inactivity warning and limit, and the caller's
// minutes with their warnings and the time limit.
#include <string>

#include "kernel_test_fixture.h"

namespace {

using kernel_test::KernelTest;
using kernel_test::record;

using KernelClock = KernelTest;

const std::string kWarning =
    "\n\rWARNING: Inactivity timeout in 10 seconds, press a key now to remain online.\n\r\n\r";

TEST_F(KernelClock, AnIdleCallerIsWarnedOnceThenAgainAfterAKey) {
  // 200 seconds allowed, warned when fewer than 10 remain. The first step
  // takes the limit on and starts the idle clock.
  step_at(0);
  static const struct {
    int64_t at;
    uint16_t key;  // pushed before the step (0: none)
    size_t warnings;
  } steps[] = {
      {100, 0, 0}, {190, 0, 0}, {191, 0, 1}, {195, 0, 1},
      {199, 'x', 1},  // the key counts from this step on
      {200, 0, 1},    // 200 seconds left again: the warning state clears
      {389, 0, 1}, {390, 0, 2}, {399, 0, 2},
  };
  for (const auto& s : steps) {
    if (s.key) fake.keyboard.push(s.key);
    step_at(s.at);
    EXPECT_EQ(record.texts.size(), s.warnings) << "at " << s.at;
  }
  for (const std::string& shown : record.texts) EXPECT_EQ(shown, kWarning);
  EXPECT_EQ(kestrix::exit_reason, 0);
}

TEST_F(KernelClock, SwitchingTheLimitOnGivesTheWholeLimitFromThatMoment) {
  kx_control.inactivity_seconds = 0;
  step_at(1000);  // long idle, and no limit: nothing
  EXPECT_TRUE(record.texts.empty());
  kx_control.inactivity_seconds = 60;
  step_at(2000);
  EXPECT_EQ(kestrix::last_activity_time, start_ + 2000);
  step_at(2050);
  EXPECT_TRUE(record.texts.empty());
  step_at(2051);
  EXPECT_EQ(record.texts.size(), 1u);
}

TEST_F(KernelClock, TheMinuteCountWarnsAtThreeTwoOneMinutes) {
  kx_control.caller_minutes_left = 4;
  kx_control.inactivity_seconds = 0;
  static const struct {
    int64_t at;
    int16_t left;
    const char* warning;  // null: none shown by this step
  } steps[] = {
      {59, 4, nullptr},
      {60, 3, "\n\rWARNING: You only have 3 minute(s) remaining for this session.\n\r\n\r"},
      {61, 3, nullptr},
      {120, 2, "\n\rWARNING: You only have 2 minute(s) remaining for this session.\n\r\n\r"},
      {180, 1, "\n\rWARNING: You only have 1 minute(s) remaining for this session.\n\r\n\r"},
  };
  for (const auto& s : steps) {
    const size_t before = record.texts.size();
    step_at(s.at);
    EXPECT_EQ(kx_control.caller_minutes_left, s.left) << "at " << s.at;
    if (s.warning) {
      ASSERT_EQ(record.texts.size(), before + 1) << "at " << s.at;
      EXPECT_EQ(record.texts.back(), s.warning);
    } else {
      EXPECT_EQ(record.texts.size(), before) << "at " << s.at;
    }
  }
}

TEST_F(KernelClock, MissedMinutesAreTakenOneAStep) {
  kx_control.caller_minutes_left = 30;
  kx_control.inactivity_seconds = 0;
  step_at(200);  // boundaries at 60, 120 and 180 have passed
  EXPECT_EQ(kx_control.caller_minutes_left, 29);
  step_at(200);
  step_at(200);
  EXPECT_EQ(kx_control.caller_minutes_left, 27);
  step_at(200);
  EXPECT_EQ(kx_control.caller_minutes_left, 27);
  EXPECT_EQ(kestrix::next_minute_time, start_ + 240);
}

TEST_F(KernelClock, WithTheTimeLimitInhibitedTheCountGoesOnSilently) {
  kx_control.caller_minutes_left = 2;
  kx_control.inactivity_seconds = 0;
  kx_control.inhibit_flags = KX_INHIBIT_TIME_LIMIT;
  for (int minute = 1; minute <= 4; ++minute) step_at(minute * 60);
  EXPECT_EQ(kx_control.caller_minutes_left, -2);
  EXPECT_TRUE(record.texts.empty());
  EXPECT_EQ(kestrix::exit_reason, 0);
}

TEST_F(KernelClock, ALongTimeWarningIsCutToItsBuffer) {
  const std::string long_text(200, 'w');
  const std::string format = long_text + "%d";
  kx_control.time_warning_text = format.c_str();
  kx_control.caller_minutes_left = 3;
  kx_control.inactivity_seconds = 0;
  step_at(60);
  ASSERT_EQ(record.texts.size(), 1u);
  EXPECT_EQ(record.texts[0], std::string(79, 'w'));
}

TEST_F(KernelClock, EveryStepStampsTheTickCount) {
  fake.clock.set_local({2001, 5, 6, 12, 0, 0, 0});
  kx_control.inactivity_seconds = 0;
  kx_poll();
  EXPECT_EQ(kx_control.last_kernel_tick, fake.clock.ticks());
}

}  // namespace
