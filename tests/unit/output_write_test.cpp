// Writing text: what each writer draws on the local screen, how often it
// runs the kernel, the repeat command, and the throttle of single-byte
// output.

#include <gtest/gtest.h>

#include <string>

#include "door/term/output.h"
#include "door/term/output_internal.h"
#include "host/clock.h"
#include "host/host.h"
#include "output_test_fixture.h"

namespace {

using term_test::TermTest;

// The first ten cells of row 1 as the text would leave them on a blank page.
std::string first_cells(std::string drawn) { return drawn.append(10 - drawn.size(), ' '); }

using WriteText = TermTest;

TEST_F(WriteText, WhatEachWriterDrawsAndHowOftenTheKernelRuns) {
  // Stops here when steps cannot be counted, as the rows that expect 0 would then pass without
  // proving anything.
  ASSERT_TRUE(kernel_counts_steps()) << "kx_poll no longer runs kernel_step_hook, which these steps are counted by";
  // Two steps are expected even for empty blocks and empty text, but none for a repeat of zero. In
  // "ab\rc" the carriage return goes back to column 1 and "c" overwrites "a", leaving "cb".
  static const struct {
    const char* name;
    void (*write)();
    const char* drawn;
    // Given apart from the text because "a\0b" would otherwise end at its zero byte.
    size_t drawn_length;
    int steps;
  } cases[] = {
      {"block with echo", [] { kx_write_block("hello", 5, 1); }, "hello", 5, 2},
      {"block without echo", [] { kx_write_block("hello", 5, 0); }, "", 0, 2},
      {"part of a text", [] { kx_write_block("hello", 3, 1); }, "hel", 3, 2},
      {"empty block still runs the kernel twice", [] { kx_write_block("", 0, 1); }, "", 0, 2},
      {"a zero byte in a block is drawn", [] { kx_write_block("a\0b", 3, 1); }, "a\0b", 3, 2},
      {"text", [] { kx_write_text("hi there"); }, "hi there", 8, 2},
      {"empty text", [] { kx_write_text(""); }, "", 0, 2},
      {"text keeps the screen's control characters", [] { kx_write_text("ab\rc"); }, "cb", 2, 2},
      {"character", [] { kx_write_char('x'); }, "x", 1, 0},
      {"repeated", [] { kx_write_repeated('-', 4); }, "----", 4, 2},
      {"repeated zero times", [] { kx_write_repeated('-', 0); }, "", 0, 0},
  };
  for (const auto& c : cases) {
    // Each case needs a blank page, or cells drawn by the one before would show among the ten
    // compared.
    phys_setup();
    steps = 0;
    // kx_write_char runs the kernel only when enough ticks have passed, so an old stamp could turn
    // its expected 0 steps into 1.
    kx_control.last_kernel_tick = host::clock().ticks();  // a step has just run
    c.write();
    EXPECT_EQ(text(1, 1, 10), first_cells(std::string(c.drawn, c.drawn_length))) << c.name;
    EXPECT_EQ(steps, c.steps) << c.name;
  }
}

TEST_F(WriteText, RepeatedLineToEachTerminal) {
  // The AVATAR form is the command byte, the character and the count, 0x50 being 80: three bytes
  // in place of eighty.
  static const struct {
    const char* name;
    bool avatar;
    std::string sent;
  } cases[] = {
      {"AVATAR repeat command", true, std::string("\x19=\x50", 3)},
      {"the characters themselves", false, std::string(80, '=')},
  };
  for (const auto& c : cases) {
    const kestrix::output::repeat_sequence sequence = kestrix::output::build_repeat('=', 80, c.avatar);
    EXPECT_EQ(std::string(sequence.send, static_cast<size_t>(sequence.send_length)), c.sent) << c.name;

    phys_setup();
    kx_control.caller_avatar = c.avatar;
    kx_write_repeated('=', 80);
    EXPECT_EQ(text(1), std::string(80, '=')) << c.name << ": the local screen shows the line";
    // Filling column 80 must not spill a character into the next row.
    EXPECT_EQ(trimmed(2), "") << c.name;
  }
}

TEST_F(WriteText, RepeatOfTheLongestCount) {
  // 255 is the largest count a single byte holds. local_text is read as a C string below, so its
  // buffer needs room for a terminator after the 255 characters.
  const kestrix::output::repeat_sequence sequence = kestrix::output::build_repeat('*', 255, false);
  EXPECT_EQ(std::string(sequence.local_text), std::string(255, '*'));
  EXPECT_EQ(sequence.send_length, 255);
}

TEST(KernelThrottle, StepDueAfterFourTicksOrWhenTheCountFellBelowTheStamp) {
  // 104 - 100 is 4, so a step is due; 2 is below its stamp, so one is due at once. The last row
  // guards against overflow: 0xFFFFFFFD + 4 wraps to 1, and comparing now with that sum would
  // wrongly report a step.
  static const struct {
    const char* name;
    uint32_t now, stamp;
    bool due;
  } cases[] = {
      {"same tick", 100, 100, false},
      {"three ticks on", 103, 100, false},
      {"four ticks on", 104, 100, true},
      {"much later", 5000, 100, true},
      {"midnight passed", 2, host::kTicksPerDay - 3, true},
      {"just before midnight", host::kTicksPerDay - 1, host::kTicksPerDay - 3, false},
      {"stamp at the top of the counter", 0xFFFFFFFE, 0xFFFFFFFD, false},
  };
  for (const auto& c : cases) EXPECT_EQ(kestrix::output::kernel_step_due(c.now, c.stamp), c.due) << c.name;
}

using SendChar = TermTest;

// 1000 characters written over about 11 seconds (200 ticks): the kernel
// runs about every fourth tick, some 50 times, not 1000 times.
TEST_F(SendChar, TightLoopRunsTheKernelAboutEveryFourthTick) {
  ASSERT_TRUE(kernel_counts_steps()) << "kx_poll no longer runs kernel_step_hook, which these steps are counted by";
  kx_poll();  // sets the stamp
  steps = 0;
  const uint32_t start = host::clock().ticks();
  for (int i = 0; i < 1000; ++i) {
    // A tick lasts about 55 ms, so it spans five characters; four ticks are some 20 characters,
    // and 1000 characters give about 50 steps.
    fake.clock.advance_ms(11);
    kx_write_char(static_cast<uint8_t>('a' + i % 26));
  }
  const uint32_t ticks = host::clock().ticks() - start;
  // Without this bound a clock that stood still would give 0 ticks and 0 steps, and the next check
  // would pass.
  EXPECT_GE(ticks, 195u);
  // One step of slack covers where the run begins and ends within a four-tick interval.
  EXPECT_NEAR(steps, static_cast<int>(ticks / 4), 1);
  EXPECT_EQ(text(1, 1, 3), "abc");
}

TEST_F(SendChar, MidnightWrapRunsTheKernel) {
  ASSERT_TRUE(kernel_counts_steps()) << "kx_poll no longer runs kernel_step_hook, which these steps are counted by";
  // A stamp ahead of the clock is what a count restarted at midnight looks like, and it makes a
  // step due without waiting four ticks.
  kx_control.last_kernel_tick = host::clock().ticks() + 2;  // as if stamped before midnight
  steps = 0;
  kx_send_char('x');
  EXPECT_EQ(steps, 1);
  steps = 0;
  kx_send_char('y');  // the step set a fresh stamp
  EXPECT_EQ(steps, 0);
}

}  // namespace
