// What the output, formatted output and input tests share: a local session
// on the fake host, with the local screen set up on a blank page, the input
// buffer allocated, and a kernel step that can do nothing to the test (no
// carrier check, no time limit, no inactivity limit, no local keyboard, no
// status line). Kernel steps are counted through kernel_step_hook.
//
// The caller's side of a local session receives nothing, so the bytes a
// remote caller would get are checked through the builders in
// door/term/output_internal.h, and the local side through the screen cells.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "door/base/defaults.h"
#include "door/base/library_state.h"
#include "door/kernel/kernel.h"
#include "door/kestrix.h"
#include "door/scrn/scrn.h"
#include "door/session/config.h"
#include "door/term/input_buffer.h"
#include "host/fake/fake_host.h"

namespace term_test {

class TermTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(&saved_control_, &kx_control, sizeof kx_control);
    saved_started_ = kestrix::session_started;
    saved_next_minute_ = kestrix::next_minute_time;
    saved_activity_ = kestrix::last_activity_time;
    saved_stop_ = kestrix::colour_parse_stop;

    kestrix::session_started = 1;
    kestrix::next_minute_time = INT64_MAX;  // no minute of the caller's time passes
    kestrix::fill_empty_tables();           // the colour words
    kx_control.baud = 0;
    kx_control.inhibit_flags =
        KX_INHIBIT_CARRIER_CHECK | KX_INHIBIT_TIME_LIMIT | KX_INHIBIT_LOCAL_KEYBOARD;
    kx_control.inactivity_seconds = 0;
    kx_control.status_line_on = 0;
    kx_control.caller_keyboard_on = 1;
    kx_control.caller_ansi = 1;
    kx_control.caller_avatar = 0;
    kx_control.caller_rip = 0;
    kx_control.full_colour_codes = 0;
    kx_control.current_attribute = -1;
    kx_control.colour_delimiter_char = '`';
    kx_control.attribute_code_char = '@';
    kx_control.last_error = 0;
    kx_control.kernel_step_hook = count_step;
    steps = 0;
    step_action = nullptr;
    phys_setup();
    ASSERT_TRUE(kestrix::input_buffer_allocate(64));
  }

  void TearDown() override {
    kestrix::input_buffer_flush();
    std::memcpy(&kx_control, &saved_control_, sizeof kx_control);
    kestrix::session_started = saved_started_;
    kestrix::next_minute_time = saved_next_minute_;
    kestrix::last_activity_time = saved_activity_;
    kestrix::colour_parse_stop = saved_stop_;
  }

  // True when kx_poll calls kernel_step_hook, so that steps can be counted.
  static bool kernel_counts_steps() {
    const int before = steps;
    kx_poll();
    const bool counted = steps != before;
    steps = before;
    return counted;
  }

  // Absolute, 1-based.
  static uint8_t glyph(int column, int row) { return phys_buffer[(row - 1) * 160 + (column - 1) * 2]; }
  static uint8_t attribute(int column, int row) {
    return phys_buffer[(row - 1) * 160 + (column - 1) * 2 + 1];
  }
  // The glyphs of columns first..last of a row.
  static std::string text(int row, int first = 1, int last = 80) {
    std::string out;
    for (int column = first; column <= last; ++column) out += static_cast<char>(glyph(column, row));
    return out;
  }
  // The row's text without its trailing blanks.
  static std::string trimmed(int row) {
    std::string out = text(row);
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
  }
  static std::pair<int, int> cursor() { return {phys_column + 1, phys_row + 1}; }

  static inline int steps = 0;
  // Run at every kernel step, after it is counted; null for none.
  static inline void (*step_action)() = nullptr;

  host::fake::FakeHost fake;

 private:
  static void count_step() {
    ++steps;
    if (step_action != nullptr) step_action();
  }

  kx_control_record saved_control_;
  uint8_t saved_started_ = 0;
  int64_t saved_next_minute_ = 0;
  int64_t saved_activity_ = 0;
  char saved_stop_ = 0;
};

}  // namespace term_test
