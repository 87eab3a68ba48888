// What the emulator's and the display files' tests share: the harness's
// local session with the local screen set up on a blank 80 x 25 page, a
// kernel that has nothing to end (no time limit, no inactivity limit, no
// status line), the library forgotten after every test, and readers of the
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
#include "door/scrn/scrn.h"
#include "door/term/emulator.h"
#include "door/term/input_buffer.h"
#include "host/cp437.h"
#include "host/fake/fake_host.h"
#include "kestrix/kestrix.h"
#include "tests/harness/fake_session.h"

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
    kx_control.inactivity_seconds = 0;
    kx_control.status_line_on = 0;
    kx_control.caller_minutes_left = 600;
    kx_control.kernel_step_hook = step_hook;
    kestrix::next_minute_time = INT64_MAX / 2;
    on_step = nullptr;
    steps = 0;
    phys_setup();
  }
  void TearDown() override { on_step = nullptr; }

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

  // A local session whose kernel reads the fake keyboard but ends nothing:
  // no time limit, no carrier check (and, set above, no inactivity limit
  // and no status line).
  harness::LocalSession session{[] { kx_control.inhibit_flags = KX_INHIBIT_TIME_LIMIT | KX_INHIBIT_CARRIER_CHECK; }};
  host::fake::FakeHost& fake = session.fake;
};

}  // namespace emulator_test
