// The kernel step while a door sends: within the millisecond of its last
// checks a step skips them, yet whatever the application, the sysop or
// the clock changed is acted on at the very next step, through each serial
// driver.
#include <cstring>
#include <string>

#include "door/plat/plat.h"
#include "kernel_remote_fixture.h"
#include "door/base/upward.h"
#include "door/term/gathered_output.h"

namespace {

using kernel_test::Driver;
using kernel_test::record;

using QuietStep = kernel_test::RemoteKernelTest;

// The step's exit code, or -1 when the session went on.
int exit_of_poll() {
  try {
    kx_poll();
  } catch (const host::fake::ExitCalled& exit) {
    return exit.code;
  }
  return -1;
}

TEST_P(QuietStep, ACarrierDropWhileSendingEndsTheSessionOnceTheClockMoves) {
  step_at(1);
  kx_write_text("line of a display\r\n");
  line->carrier_on = false;
  kestrix::log_close_hook = kernel_test::record_close;
  const int steps_before = record.steps;
  for (int i = 0; i < 20; ++i) EXPECT_EQ(exit_of_poll(), -1) << "step " << i << " in the same millisecond";
  EXPECT_EQ(record.steps, steps_before + 20) << "the step hook runs on every step";
  fake.clock.advance_ms(1);
  EXPECT_EQ(exit_of_poll(), 1) << "carrier lost";
}

TEST_P(QuietStep, WhatChangedSinceTheLastChecksIsActedOnAtTheNextStep) {
  static const struct {
    const char* name;
    void (*change)();
    int exit;
  } cases[] = {
      {"a sysop key in the keyboard's queue", [] { kernel_test::fake_keyboard->push(kx_control.hangup_key); }, 2},
      {"the caller's minutes taken away", [] { kx_control.caller_minutes_left = 0; }, 3},
      {"an idle clock set back past the limit", [] { kestrix::last_activity_time -= 1000; }, 4},
      {"an idle limit shortened below the caller's idle time", [] { kx_control.inactivity_seconds = 50; }, 4},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    kestrix::log_close_hook = kernel_test::record_close;
    step_at(1);    // the idle clock starts
    step_at(100);  // idle for 99 of the 200 seconds allowed
    kx_write_text("line of a display\r\n");
    EXPECT_EQ(exit_of_poll(), -1) << c.name << ": nothing new yet";
    c.change();
    EXPECT_EQ(exit_of_poll(), c.exit) << c.name;
  }
}

TEST_P(QuietStep, AStepAfterATimeSliceReleaseChecksTheLine) {
  step_at(1);
  kx_write_text("line of a display\r\n");
  line->feed("k");
  kx_yield_cpu();  // returns at once; the step after it still looks at the line
  kx_poll();
  uint8_t key = 0, source = 0;
  ASSERT_TRUE(kestrix::input_buffer_take(&key, &source));
  EXPECT_EQ(key, 'k');
}

// A display's gathered lines wait while the step in their millisecond has
// nothing due, and go before anything the step does once it has: every
// change a step acts on lets them go, and so does any step hook.
TEST_P(QuietStep, GatheredLinesGoOnceTheStepHasSomethingDue) {
  static const struct {
    const char* name;
    void (*change)();
  } cases[] = {
      {"the clock moved", [] { kernel_test::fake_clock->advance_ms(1); }},
      {"a sysop key in the keyboard's queue", [] { kernel_test::fake_keyboard->push('x'); }},
      {"the time slice given away", [] { kx_yield_cpu(); }},
      {"the caller's minutes changed", [] { --kx_control.caller_minutes_left; }},
      {"the status line switched off", [] { kx_control.status_line_on = 0; }},
      {"a step hook", [] { kx_control.kernel_step_hook = [] {}; }},
  };
  constexpr char kLine[] = "the next line\r\n";
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    kx_control.kernel_step_hook = nullptr;
    step_at(1);
    kx_write_text("line of a display\r\n");
    kx_poll();
    {
      kestrix::LineGather gathered;
      std::memcpy(gathered.next(), kLine, sizeof kLine);
      gathered.add(sizeof kLine - 1);
      kx_poll();
      EXPECT_FALSE(gathered.empty()) << c.name << ": nothing due yet";
      c.change();
      kx_poll();
      EXPECT_TRUE(gathered.empty()) << c.name;
    }
    EXPECT_NE(caller_got().find(kLine), std::string::npos) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Kernel, QuietStep, ::testing::Values(Driver::Fossil, Driver::Uart),
                         kernel_test::driver_name);

}  // namespace
