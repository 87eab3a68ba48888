// A door waiting at a prompt sleeps until the kernel has something to do:
// the idle wait is told when the next warning, ending or minute falls due,
// and the kernel's texts come in the same second as
// they would with a door that looked all the time, for a local door and a
// remote caller through either driver.
#include <string>
#include <vector>

#include "door/term/input.h"
#include "door/base/base.h"
#include "kernel_remote_fixture.h"

namespace {

using kernel_test::KernelTest;
using kernel_test::record;

using KernelIdle = KernelTest;

// The seconds (from the start) at which the kernel showed its texts.
std::vector<int64_t> shown_at;
int64_t start_second = 0;
void record_when(const char* text) {
  record.texts.emplace_back(text);
  shown_at.push_back(kernel_test::fake_clock->seconds() - start_second);
}

TEST_F(KernelIdle, APromptSleepsUntilTheNextThingFallsDue) {
  static const struct {
    const char* name;
    uint16_t inactivity_seconds;
    int16_t minutes_left;
    uint8_t status_page;
    std::vector<int64_t> texts_at;
    int64_t ended_at;
  } cases[] = {
      {"inactivity: warned, then ended", 200, 60, kestrix::kNoStatusPage, {191, 201}, 201},
      {"time limit: 3, 2, 1, 0 minutes, then time up", 0, 4, kestrix::kNoStatusPage, {60, 120, 180, 240, 240}, 240},
      {"with a status page to refresh", 30, 60, 0, {21, 31}, 31},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    shown_at.clear();
    start_second = fake.clock.seconds();
    kx_control.kernel_message_hook = record_when;
    kx_control.inactivity_seconds = c.inactivity_seconds;
    kx_control.caller_minutes_left = c.minutes_left;
    kx_show_status_line(static_cast<int8_t>(c.status_page));
    const int waits_before = fake.idle.waits;
    int exit_code = -1;
    try {
      kx_read_key(1);
    } catch (const host::fake::ExitCalled& exit) {
      exit_code = exit.code;
    }
    EXPECT_NE(exit_code, -1) << c.name;
    EXPECT_EQ(shown_at, c.texts_at) << c.name;
    EXPECT_EQ(fake.clock.seconds() - start_second, c.ended_at) << c.name;
    // A wakeup for each text and each minute, and one every ten seconds
    // besides at most; the status page's refresh wakes nobody.
    const int waits = fake.idle.waits - waits_before;
    const int64_t most = c.ended_at / 10 + c.ended_at / 60 + static_cast<int64_t>(c.texts_at.size()) + 2;
    EXPECT_LE(waits, most) << c.name << ": at most one wakeup in ten seconds";
  }
}

// A remote caller at a prompt who types nothing, through either driver:
// the door wakes for the inactivity warning in its second and, besides, at
// most once every ten seconds. Nothing the drivers or the line do wakes it
// sooner (the idle wait moves the clock as far as the host's would sleep).
using RemoteKernelIdle = kernel_test::RemoteKernelTest;

harness::DriverIdle* watched_idle = nullptr;
int waits_at_warning = -1;
void note_warning(const char* text) {
  record_when(text);
  if (waits_at_warning < 0) waits_at_warning = watched_idle->waits;
}

TEST_P(RemoteKernelIdle, ACallerWhoTypesNothingWakesTheDoorOnceInTenSeconds) {
  constexpr int64_t kWarnedAt = 51;  // 60 s idle, warned 10 s before
  shown_at.clear();
  start_second = fake.clock.seconds();
  watched_idle = &idle();
  waits_at_warning = -1;
  idle().sleep_until_due = true;
  fail_waits_after(600);
  kx_control.kernel_message_hook = note_warning;
  kx_control.inactivity_seconds = 60;
  step_at(0);
  const int waits_before = idle().waits;
  try {
    kx_read_key(1);
  } catch (const host::fake::ExitCalled&) {
  }
  watched_idle = nullptr;
  ASSERT_FALSE(shown_at.empty());
  EXPECT_EQ(shown_at.front(), kWarnedAt);
  EXPECT_LE(waits_at_warning - waits_before, kWarnedAt / 10 + 2) << "at most one wakeup in ten seconds";
}

INSTANTIATE_TEST_SUITE_P(Drivers, RemoteKernelIdle,
                         ::testing::Values(kernel_test::Driver::Fossil, kernel_test::Driver::Uart),
                         kernel_test::driver_name);

}  // namespace
