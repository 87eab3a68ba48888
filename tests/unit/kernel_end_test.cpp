// The ways the kernel ends a session: the sysop's keys, inactivity and the
// time limit, each with its text, reason, errorlevel and hang-up.
#include <string>
#include <vector>

#include "kernel_test_fixture.h"

namespace {

using kernel_test::KernelTest;
using kernel_test::record;

using KernelEnd = KernelTest;

const std::string kInactivity =
    "\n\rMaximum user inactivity time has elapsed, please call again.\n\r\n\r";
const std::string kTimeUp = "\n\rSorry, you have used up of your time for this session.\n\r\n\r";

// Keyboard words as the BIOS gives them: scan code in the high byte, and 0 in the low byte because
// an Alt combination has no character.
constexpr uint16_t kAltH = 0x2300;
constexpr uint16_t kAltD = 0x2000;
constexpr uint16_t kAltL = 0x2600;

struct EndingCase {
  const char* name;
  uint16_t key;     // pushed before the step; 0: the ending comes with time
  int64_t before;   // seconds of a step before it (0: none)
  int64_t at;       // seconds of the step that ends it
  int16_t minutes;  // the caller's minutes before
  // Which errorlevel field this ending takes when custom ones are on; a pointer to member lets one
  // loop set it for all rows. Alt-H and Alt-L share the hang-up field.
  uint8_t kx_control_record::*custom_field;
  int errorlevel;
  bool hung_up;
  uint8_t reason;
  std::vector<std::string> texts;
};

// The inactivity row needs two steps: at 195 fewer than 10 of the 200 seconds remain, which warns,
// and at 201 the limit is passed. The time-up row starts with 1 minute, so the step at 60 brings
// it to 0, warns and ends at once.
const EndingCase kEndings[] = {
    {"Alt-H", kAltH, 0, 1, 60, &kx_control_record::hangup_errorlevel, 2, true, 2, {}},
    {"Alt-D", kAltD, 0, 1, 60, &kx_control_record::drop_to_bbs_errorlevel, 5, false, 5, {}},
    {"Alt-L", kAltL, 0, 1, 60, &kx_control_record::hangup_errorlevel, 2, true, 2, {}},
    {"inactivity", 0, 195, 201, 60, &kx_control_record::inactivity_errorlevel, 4, true, 4,
     {"\n\rWARNING: Inactivity timeout in 10 seconds, press a key now to remain online.\n\r\n\r",
      kInactivity}},
    {"time up", 0, 0, 60, 1, &kx_control_record::time_up_errorlevel, 3, false, 3,
     {"\n\rWARNING: You only have 0 minute(s) remaining for this session.\n\r\n\r", kTimeUp}},
};

TEST_F(KernelEnd, EachEndingHasItsErrorlevelReasonAndHangUp) {
  for (const bool custom : {false, true}) {
    for (const EndingCase& c : kEndings) {
      const std::string name = std::string(c.name) + (custom ? " (custom)" : "");
      // GoogleTest sets the fixture up once per test, but an ended session cannot serve the next
      // row. Tearing down first pairs with the set-up already done; the last row's session is left
      // to GoogleTest.
      TearDown();
      SetUp();
      kx_control.caller_security = 50;
      kx_control.caller_minutes_left = c.minutes;
      kx_control.custom_errorlevels_on = custom;
      // Set in both rounds, so that getting the built-in errorlevel in the first shows that the
      // field is ignored while the switch is off.
      kx_control.*c.custom_field = 40;
      // Starts the idle clock at 0; without this step the 195 and 201 seconds would not count from
      // the session's start.
      step_at(0);
      if (c.before) step_at(c.before);
      if (c.key) fake.keyboard.push(c.key);
      const int expected = custom ? 40 : c.errorlevel;
      EXPECT_EQ(ending_step_at(c.at), expected) << name;
      EXPECT_EQ(record.closed_errorlevel, expected) << name;
      EXPECT_EQ(record.hung_up, c.hung_up) << name;
      EXPECT_EQ(kestrix::exit_reason, c.reason) << name;
      EXPECT_EQ(record.texts, c.texts) << name;
    }
  }
}

// Once the application has chosen its outcome, every ending still ends the
// session at once, but with the chosen errorlevel and hang-up; the closing
// line is then the errorlevel's, not the reason's.
TEST_F(KernelEnd, AChosenOutcomeOutlastsEveryEnding) {
  for (const bool hang_up : {false, true}) {
    for (const EndingCase& c : kEndings) {
      const std::string name = std::string(c.name) + (hang_up ? ", chosen with hang-up" : ", chosen without");
      TearDown();
      SetUp();
      kx_control.caller_security = 50;
      kx_control.caller_minutes_left = c.minutes;
      kx_control.log_disabled = 1;  // the line on top would go to a log in the current directory
      kestrix::outcome_chosen = 1;
      kestrix::chosen_errorlevel = 3;
      kestrix::chosen_hang_up = hang_up;
      step_at(0);
      if (c.before) step_at(c.before);
      if (c.key) fake.keyboard.push(c.key);
      EXPECT_EQ(ending_step_at(c.at), 3) << name;
      EXPECT_EQ(record.hung_up, hang_up) << name;
      EXPECT_EQ(kestrix::exit_reason, kestrix::kExitNone) << name;
      EXPECT_EQ(kx_control.caller_security, c.key == kAltL ? 0 : 50) << name << ": only a lock-out takes it";
      kestrix::outcome_chosen = 0;
    }
  }
}

TEST_F(KernelEnd, LockingOutTakesTheCallersSecurityAway) {
  kx_control.caller_security = 100;
  fake.keyboard.push(kAltL);
  EXPECT_EQ(ending_step_at(1), 2);
  // Errorlevel 2 is the same as for Alt-H; the security level dropping from 100 to 0 is what sets
  // the lock-out apart.
  EXPECT_EQ(kx_control.caller_security, 0);
}

TEST_F(KernelEnd, TheLastMinuteWarnsAndEndsInTheSameStep) {
  kx_control.caller_minutes_left = 4;
  kx_control.inactivity_seconds = 0;
  // A step takes off one minute at most, so each boundary gets its own: 60, 120 and 180 bring 4
  // down to 1. Their warnings are cleared below to leave the texts of the ending step alone.
  for (int minute = 1; minute <= 3; ++minute) step_at(minute * 60);
  EXPECT_EQ(kx_control.caller_minutes_left, 1);
  record.texts.clear();
  EXPECT_EQ(ending_step_at(240), 3);
  ASSERT_EQ(record.texts.size(), 2u);
  EXPECT_NE(record.texts[0].find("0 minute(s)"), std::string::npos);
  EXPECT_EQ(record.texts[1], kTimeUp);
  EXPECT_FALSE(record.hung_up);
}

TEST_F(KernelEnd, SwitchingTheLimitOnEndsAFullLimitLater) {
  kx_control.inactivity_seconds = 0;
  step_at(500);
  kx_control.inactivity_seconds = 60;
  step_at(1000);
  // Exactly 60 seconds idle is still within the limit; the 61st ends the session. The 1000 seconds
  // before the limit was switched on do not count.
  EXPECT_EQ(ending_step_at(1060), -1);
  EXPECT_EQ(ending_step_at(1061), 4);
  EXPECT_TRUE(record.hung_up);
}

TEST_F(KernelEnd, WhenSessionEndReturnsTheStepGoesOn) {
  // Makes the session end return to the kernel instead of exiting, hence the -1 below although the
  // session was closed with errorlevel 2.
  kx_control.return_on_close = 1;
  fake.keyboard.push(kAltH);
  fake.keyboard.push('x');
  EXPECT_EQ(ending_step_at(1), -1);
  EXPECT_EQ(record.closed_errorlevel, 2);
  EXPECT_EQ(kestrix::session_started, 0);
  // The step has to clear its guard and stamp the tick on this path too; with the guard left set,
  // later steps would return at once.
  EXPECT_FALSE(kestrix::kernel::kernel_state.in_kernel);
  EXPECT_EQ(kx_control.last_kernel_tick, fake.clock.ticks());
  // The keys after the ending are left for whatever comes next.
  uint16_t waiting = 0;
  EXPECT_TRUE(fake.keyboard.key_waiting(&waiting));
}

}  // namespace
