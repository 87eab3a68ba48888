// What the output, formatted output and input tests share: the harness's
// quiet local session (a blank page, a kernel step that can do nothing to
// the test), ANSI without AVATAR, RIP or page prompts, the input buffer
// allocated. Kernel steps are counted through kernel_step_hook.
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
#include "door/scrn/scrn.h"
#include "door/session/config.h"
#include "door/term/input_buffer.h"
#include "host/fake/fake_host.h"
#include "kestrix/kestrix.h"
#include "tests/harness/fake_session.h"

namespace term_test {

class TermTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kx_control.caller_avatar = 0;
    kx_control.caller_rip = 0;
    kx_control.full_colour_codes = 0;
    kx_control.more_prompts_on = 0;
    kx_control.colour_delimiter_char = '`';
    kx_control.attribute_code_char = '@';
    kx_control.kernel_step_hook = count_step;
    steps = 0;
    step_action = nullptr;
    ASSERT_TRUE(kestrix::input_buffer_allocate(64));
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

  // A quiet local session started for each test, forgotten after it.
  harness::LocalSession session{nullptr, harness::Quiet::kYes};
  host::fake::FakeHost& fake = session.fake;

 private:
  static void count_step() {
    ++steps;
    if (step_action != nullptr) step_action();
  }
};

}  // namespace term_test
