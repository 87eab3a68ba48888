// The sysop's keys that leave the session running: time, status items, the
// input buffer, the application's keys and hooks, and the step's guard.
#include <string>
#include <utility>
#include <vector>

#include "kernel_test_fixture.h"

namespace {

using kernel_test::KernelTest;
using kernel_test::record;

using KernelKeys = KernelTest;

// Scan code in the high byte; the low byte is 0 because these keys have no character.
constexpr uint16_t kCursorUp = 0x4800;
constexpr uint16_t kCursorDown = 0x5000;
constexpr uint16_t kF2 = 0x3C00;
constexpr uint16_t kAltK = 0x2500;
constexpr uint16_t kAltN = 0x3100;

TEST_F(KernelKeys, CursorKeysGiveAndTakeMinutesWithinTheirBounds) {
  // Minutes stay within 0 and 1440. "Up to the most" goes 1438, 1439, 1440 and then stays, so the
  // third press changes nothing.
  static const struct {
    const char* name;
    int16_t left;
    uint16_t key;
    int presses;
    int16_t after;
  } cases[] = {
      {"up five times", 30, kCursorUp, 5, 35},
      {"up at the most", 1440, kCursorUp, 1, 1440},
      {"up to the most", 1438, kCursorUp, 3, 1440},
      {"down", 30, kCursorDown, 2, 28},
      {"down at none", 0, kCursorDown, 1, 0},
  };
  kx_control.inhibit_flags = KX_INHIBIT_TIME_LIMIT;  // 0 minutes must not end the test
  for (const auto& c : cases) {
    kx_control.caller_minutes_left = c.left;
    // Each key refreshes the status line at once and ends the step's key
    // loop, so each press needs a step.
    for (int i = 0; i < c.presses; ++i) {
      fake.keyboard.push(c.key);
      kx_poll();
    }
    EXPECT_EQ(kx_control.caller_minutes_left, c.after) << c.name;
    // The cells read match the expected text in length: "35 mins" has 7 characters and fills
    // columns 24 to 30 of row 25.
    const std::string shown = std::to_string(c.after) + " mins";
    EXPECT_EQ(text(25, 24, 23 + static_cast<int>(shown.size())), shown) << c.name;
  }
}

TEST_F(KernelKeys, KeysNoFunctionTakesGoToTheInputBuffer) {
  static const struct {
    const char* name;
    uint16_t key;
    // A word with a character in its low byte gives one entry, so 0x1E61 becomes 'a'. With a low
    // byte of 0 it gives two, the 0 and then the scan code: F2 arrives as 0 and 0x3C.
    std::vector<std::pair<int, int>> entries;  // (key, source)
    char stop_pause;
  } cases[] = {
      {"F2: no function by default", kF2, {{0, 1}, {0x3C, 1}}, 0},
      {"a character", 0x1E61, {{'a', 1}}, 0},
      {"s asks to stop", 0x1F73, {{'s', 1}}, 's'},
      {"Ctrl-K asks to stop", 0x250B, {{11, 1}}, 's'},
      {"P asks to pause", 0x1950, {{'P', 1}}, 'p'},
  };
  for (const auto& c : cases) {
    // Cleared for each case so that a request made by an earlier key cannot pass for this one's.
    kestrix::stop_pause_request = 0;
    fake.keyboard.push(c.key);
    kx_poll();
    // Also empties the buffer, which keeps one case's entries out of the next.
    EXPECT_EQ(take_input(), c.entries) << c.name;
    EXPECT_EQ(kestrix::stop_pause_request, c.stop_pause) << c.name;
    EXPECT_EQ(kestrix::kernel::kernel_state.last_key_source, kestrix::kKeyFromLocal) << c.name;
  }
}

// The hook is a plain function with no access to the test object, so the key it saw is kept at
// namespace scope.
uint16_t hooked_key = 0;
void hook_key(uint16_t key) { hooked_key = key; }

TEST_F(KernelKeys, LocalInputCanBeInhibitedButTheHookStillSeesTheKey) {
  kx_control.local_key_hook = hook_key;
  // The two inhibit flags act at different points. With this one the key is read, shown to the
  // hook and counted as activity, but kept out of the input buffer; with the one set further down
  // it stays in the keyboard's queue.
  kx_control.inhibit_flags = KX_INHIBIT_LOCAL_INPUT;
  fake.keyboard.push(0x1E61);
  step_at(150);
  EXPECT_EQ(hooked_key, 0x1E61);
  EXPECT_TRUE(take_input().empty());
  EXPECT_EQ(kestrix::last_activity_time, start_ + 150);  // still activity

  kx_control.inhibit_flags = KX_INHIBIT_LOCAL_KEYBOARD;
  fake.keyboard.push(0x1E62);
  kx_poll();
  uint16_t waiting = 0;
  EXPECT_TRUE(fake.keyboard.key_waiting(&waiting));  // not even read
}

TEST_F(KernelKeys, KeyboardOffShowsAndClearsItsCellsInTheSameStep) {
  // Within the step: no time passes, so only the key can have redrawn.
  fake.keyboard.push(kAltK);
  kx_poll();
  EXPECT_EQ(kx_control.caller_keyboard_on, 0);
  EXPECT_EQ(text(24, 58, 67), "[Keyboard]");
  // All ten cells of the mark are checked; 0xF0 is the line's normal 0x70 with the top bit, the
  // blink bit of a text attribute, added.
  for (int column = 58; column <= 67; ++column) EXPECT_EQ(attribute(column, 24), 0xF0) << column;

  fake.keyboard.push(kAltK);
  kx_poll();
  EXPECT_EQ(kx_control.caller_keyboard_on, 1);
  EXPECT_EQ(text(24, 58, 67), std::string(10, ' '));
  EXPECT_EQ(attribute(58, 24), 0x70);
}

TEST_F(KernelKeys, SysopNextShowsItsMarkAndKeepsTheTerminalFlagsInPlace) {
  // Makes [AVT] appear, so that there are two flags behind the mark whose place can be checked.
  kx_control.caller_avatar = 1;
  fake.keyboard.push(kAltN);
  kx_poll();
  EXPECT_EQ(kx_control.sysop_next, 1);
  EXPECT_EQ(text(25, 35, 52), "[SN] [ANSI] [AVT] ");
  fake.keyboard.push(kAltN);
  kx_poll();
  EXPECT_EQ(kx_control.sysop_next, 0);
  // Five blanks replace "[SN] ", so [ANSI] still starts at column 40 instead of moving left.
  EXPECT_EQ(text(25, 35, 52), "     [ANSI] [AVT] ");
}

int custom_calls = 0;
void custom_function() { ++custom_calls; }
std::vector<int> drawer_codes;
void recording_drawer(uint8_t code) { drawer_codes.push_back(code); }

TEST_F(KernelKeys, AnApplicationKeyTellsTheDrawerAndRunsItsFunction) {
  // Counters at namespace scope outlive a test object, so they are reset for repeated runs.
  custom_calls = 0;
  drawer_codes.clear();
  kx_control.active_status_drawer = recording_drawer;
  kx_control.custom_key_count = 2;
  // Its function pointer stays null: the key must still be taken, recorded and reported to the
  // drawer, with nothing called.
  kx_control.custom_keys[0] = 0x3D00;  // F3, no function
  kx_control.custom_keys[1] = 0x3E00;  // F4
  kx_control.custom_key_functions[1] = custom_function;
  fake.keyboard.push(0x3E00);
  fake.keyboard.push(0x3D00);
  // One step handles both keys, unlike the cursor keys, which end the key loop. F4 comes first and
  // runs its function; F3 comes second and so is the last custom key.
  kx_poll();
  EXPECT_EQ(custom_calls, 1);
  EXPECT_EQ(kx_control.last_custom_key, 0x3D00);
  EXPECT_EQ(drawer_codes, (std::vector<int>{21, 21}));
  EXPECT_TRUE(take_input().empty());
}

TEST_F(KernelKeys, AClearedKeyFieldIsNoKey) {
  // The BIOS reports Ctrl-Break as 0x0000; with the hang-up key cleared it
  // must not match.
  kx_control.hangup_key = 0;
  fake.keyboard.push(0x0000);
  kx_poll();
  EXPECT_EQ(kestrix::exit_reason, 0);
  // Treated like a key without a character: the low byte 0 goes in first, then the scan code,
  // which is 0 as well.
  EXPECT_EQ(take_input(), (std::vector<std::pair<int, int>>{{0, 1}, {0, 1}}));
}

int nested_steps = 0;
void nested_poll() {
  ++nested_steps;
  // Runs inside the outer step. Without the guard this call would run the hook again, which would
  // call it again, without end.
  kx_poll();
}

TEST_F(KernelKeys, AStepStartedFromTheStepHookReturnsAtOnce) {
  nested_steps = 0;
  kx_control.kernel_step_hook = nested_poll;
  kx_poll();
  EXPECT_EQ(nested_steps, 1);
  // The outer step must clear the guard when it finishes, or each later step would be taken for a
  // nested one.
  EXPECT_FALSE(kestrix::kernel::kernel_state.in_kernel);
}

}  // namespace
