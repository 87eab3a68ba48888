// What the emulator's and the display files' tests share: a fake host with
// the local screen set up on a blank 80 x 25 page, a started local session
// with the default texts and colours whose kernel has nothing to end (no
// time limit, no inactivity limit, no status line), the control block and
// the library variables put back after every test, and readers of the
// page's cells.
//
// Keys: the kernel reads the fake keyboard at every step, as it reads the
// sysop's keys. `on_step` runs at the start of every kernel step, so a test
// can type a key at the moment it wants (after so many lines, say).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "door/base/defaults.h"
#include "door/base/library_state.h"
#include "door/kernel/kernel_internal.h"
#include "door/kestrix.h"
#include "door/scrn/scrn.h"
#include "door/term/emulator.h"
#include "door/term/input_buffer.h"
#include "host/cp437.h"
#include "host/fake/fake_host.h"

namespace emulator_test {

// Run at the start of every kernel step while set.
inline std::function<void()> on_step;
inline int steps = 0;
inline void step_hook() {
  ++steps;
  if (on_step) on_step();
}

class EmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(&saved_control_, &kx_control, sizeof kx_control);
    saved_session_started_ = kestrix::session_started;
    saved_next_minute_ = kestrix::next_minute_time;
    std::memset(&kx_control, 0, sizeof kx_control);
    kestrix::kernel::kernel_state = {};
    kestrix::session_started = 1;
    kestrix::stop_pause_request = 0;
    kestrix::next_minute_time = INT64_MAX / 2;
    kestrix::set_default_texts();
    kestrix::apply_default_colours();
    for (const auto& entry : kestrix::kPagePromptKeyDefaults) kx_control.*entry.field = entry.value;
    ASSERT_TRUE(kestrix::input_buffer_allocate(0));

    kx_control.baud = 0;
    kx_control.inhibit_flags = KX_INHIBIT_TIME_LIMIT | KX_INHIBIT_CARRIER_CHECK;
    kx_control.caller_minutes_left = 600;
    kx_control.caller_keyboard_on = 1;
    kx_control.caller_ansi = 1;
    kx_control.caller_screen_rows = 23;
    kx_control.more_prompts_on = 1;
    kx_control.stop_key_honoured = 1;
    kx_control.pause_key_honoured = 1;
    kx_control.send_files_raw = 1;
    kx_control.current_attribute = -1;
    kx_control.kernel_step_hook = step_hook;
    on_step = nullptr;
    steps = 0;
    phys_setup();
    kestrix::emulator_reset();
  }
  void TearDown() override {
    on_step = nullptr;
    kestrix::input_buffer_flush();
    std::memcpy(&kx_control, &saved_control_, sizeof kx_control);
    kestrix::kernel::kernel_state = {};
    kestrix::session_started = saved_session_started_;
    kestrix::next_minute_time = saved_next_minute_;
    kestrix::stop_pause_request = 0;
    kestrix::emulator_reset();
  }

  // Absolute, 1-based, as on the full-screen window.
  static uint8_t glyph(int column, int row) {
    return phys_buffer[(row - 1) * 160 + (column - 1) * 2];
  }
  static uint8_t attribute(int column, int row) {
    return phys_buffer[(row - 1) * 160 + (column - 1) * 2 + 1];
  }
  // The glyphs of columns first..last of a row.
  static std::string text(int row, int first = 1, int last = 80) {
    std::string out;
    for (int column = first; column <= last; ++column) out += static_cast<char>(glyph(column, row));
    return out;
  }
  // The same cells as a terminal shows them: code page 437 as UTF-8.
  static std::string shown(int row, int first, int last) {
    std::string out;
    for (int column = first; column <= last; ++column) {
      char utf8[4];
      out.append(utf8, host::utf8_encode(host::cp437_display(glyph(column, row)), utf8));
    }
    return out;
  }
  // Row r (1-based) holds r's letter, 'A' for row 1, in every column.
  static void letter_rows() {
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        phys_buffer[(row - 1) * 160 + (column - 1) * 2] = static_cast<uint8_t>('A' + row - 1);
      }
    }
  }
  // The screen's cursor, 1-based and window-relative.
  static std::pair<int, int> cursor() { return {phys_column + 1, phys_row + 1}; }

  // Everything waiting in the input buffer, emptying it.
  static std::string take_input() {
    std::string keys;
    uint8_t key = 0;
    uint8_t source = 0;
    while (kestrix::input_buffer_take(&key, &source)) keys += static_cast<char>(key);
    return keys;
  }

  host::fake::FakeHost fake;

 private:
  kx_control_record saved_control_;
  uint8_t saved_session_started_ = 0;
  int64_t saved_next_minute_ = 0;
};

}  // namespace emulator_test
