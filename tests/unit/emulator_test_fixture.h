// What the emulator's and the display files' tests share: a fake host with
// the local screen set up on a blank 80 x 25 page, a started session whose
// kernel has nothing to end, the control block saved and put back around
// every test, and readers of the page's cells.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "door/kestrix.h"
#include "door/scrn/scrn.h"
#include "door/session/library_state.h"
#include "door/term/emulator.h"
#include "host/fake/fake_host.h"

namespace emulator_test {

class EmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(&saved_control_, &kx_control, sizeof kx_control);
    saved_session_started_ = kestrix::session_started;
    kestrix::session_started = 1;
    kestrix::stop_pause_request = 0;
    // A local session whose kernel has nothing to do: no time limit, no
    // inactivity limit, no status line, the local keys passed to input.
    kx_control.baud = 0;
    kx_control.inhibit_flags = KX_INHIBIT_TIME_LIMIT | KX_INHIBIT_CARRIER_CHECK;
    kx_control.inactivity_seconds = 0;
    kx_control.caller_minutes_left = 600;
    kx_control.status_line_on = 0;
    kx_control.caller_keyboard_on = 1;
    kx_control.send_files_raw = 1;
    kx_control.current_attribute = -1;
    kx_control.caller_ansi = 1;
    kestrix::next_minute_time = INT64_MAX / 2;
    phys_setup();
    kestrix::emulator_reset();
  }
  void TearDown() override {
    std::memcpy(&kx_control, &saved_control_, sizeof kx_control);
    kestrix::session_started = saved_session_started_;
    kestrix::stop_pause_request = 0;
    kestrix::emulator_reset();
  }

  // Absolute, 1-based, as on the full-screen window.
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

  host::fake::FakeHost fake;

 private:
  kx_control_record saved_control_;
  uint8_t saved_session_started_ = 0;
};

}  // namespace emulator_test
