// Formatted output: colour codes turned into colour changes, the text
// between them drawn in those colours, and the edges of the code scan.

#include <gtest/gtest.h>

#include <string>

#include "door/session/config.h"
#include "door/term/format.h"
#include "door/term/output.h"
#include "output_test_fixture.h"
#include "door/term/colour.h"

namespace {

using Format = term_test::TermTest;

// One stretch of row 1 that must show a single attribute, with columns counted from 1 and both
// ends included. A case with fewer than three spans leaves the rest zeroed, and since no real
// column is 0, first == 0 marks the end of the list.
struct Span {
  int first, last;  // columns of row 1
  uint8_t attribute;
};

// An ANSI caller; the local screen starts in 0x07.
TEST_F(Format, CodesBecomeColoursAndAreNeverShown) {
  // Literals such as "a@\xff" "b" are split on purpose: a hex escape takes in every hex digit that
  // follows, so an unsplit b would become part of the number. In an attribute the high digit is
  // the background and the low digit the text, so 0x1F is bright white on blue.
  static const struct {
    const char* name;
    const char* format;
    const char* argument;
    const char* row1;
    Span spans[3];
    // -1 when the text holds no complete code, which is why the field is signed and wider than a
    // byte.
    int16_t colour_after;
  } cases[] = {
      {"description", "`bright white on blue`Hello", "", "Hello", {{1, 5, 0x1F}}, 0x1F},
      {"description before an argument", "Name: `yellow`%s", "Bob", "Name: Bob",
       {{1, 6, 0x07}, {7, 9, 0x06}}, 0x06},
      {"attribute byte", "@\x1f" "Hi", "", "Hi", {{1, 2, 0x1F}}, 0x1F},
      {"attribute byte 0xFF keeps the colour", "@\x1f" "a@\xff" "b", "", "ab", {{1, 2, 0x1F}}, 0x1F},
      {"attribute code last: the text before it is sent", "abc@", "", "abc", {{1, 3, 0x07}}, -1},
      {"delimiter last", "abc`", "", "abc", {{1, 3, 0x07}}, -1},
      {"description never closed", "ab`red on white", "", "ab", {{1, 2, 0x07}}, 0x74},
      {"closing delimiter last", "ab`red`", "", "ab", {{1, 2, 0x07}}, 0x04},
      {"attribute byte last", "ab@\x1e", "", "ab", {{1, 2, 0x07}}, 0x1E},
      {"two descriptions in a row", "`red``blue`x", "", "x", {{1, 1, 0x01}}, 0x01},
      {"codes inside an argument", "%s!", "`green`go", "go!", {{1, 3, 0x02}}, 0x02},
      {"unknown words keep grey", "`nonsense`t", "", "t", {{1, 1, 0x07}}, 0x07},
      {"no codes", "plain %s", "text", "plain text", {{1, 10, 0x07}}, -1},
  };
  for (const auto& c : cases) {
    phys_setup();
    // Without this reset, a case that expects -1 afterwards would see the colour of the case
    // before it.
    kx_control.current_attribute = -1;
    kx_print_formatted(c.format, c.argument);
    EXPECT_EQ(trimmed(1), c.row1) << c.name;
    for (const Span& span : c.spans) {
      if (span.first == 0) break;
      for (int column = span.first; column <= span.last; ++column) {
        EXPECT_EQ(attribute(column, 1), span.attribute) << c.name << ", column " << column;
      }
    }
    EXPECT_EQ(kx_control.current_attribute, c.colour_after) << c.name;
    EXPECT_EQ(kestrix::colour_parse_stop, '\0') << c.name << ": the stop character is put back";
  }
}

TEST_F(Format, CodeCharacters) {
  static const struct {
    const char* name;
    // A zero switches that kind of code off, and its character is then shown as text.
    char delimiter, attribute_code;
    const char* format;
    const char* row1;
    uint8_t colour;  // of the last cell shown
  } cases[] = {
      {"both off: sent like any text", 0, 0, "a@b`c`", "a@b`c`", 0x07},
      {"only descriptions", '`', 0, "@`blue`x", "@x", 0x01},
      {"only attribute bytes", 0, '@', "`@\x1f" "x", "`x", 0x1F},
      {"the same character: the description wins", '`', '`', "`blue`x", "x", 0x01},
      {"other characters", '{', '^', "{red{a^\x1e" "b", "ab", 0x1E},
  };
  for (const auto& c : cases) {
    phys_setup();
    kx_control.current_attribute = -1;
    kx_control.colour_delimiter_char = c.delimiter;
    kx_control.attribute_code_char = c.attribute_code;
    // The codes arrive through %s, so this also relies on the scan running over the finished text
    // and not over the format alone.
    kx_print_formatted("%s", c.format);
    EXPECT_EQ(trimmed(1), c.row1) << c.name;
    // The length of row1 is also the column of its last character: for "ab" that is column 2,
    // drawn in 0x1E after the red a.
    EXPECT_EQ(attribute(static_cast<int>(std::string(c.row1).size()), 1), c.colour) << c.name;
  }
}

TEST_F(Format, RunsGoOutWholeOneBlockEach) {
  ASSERT_TRUE(kernel_counts_steps()) << "kx_poll no longer runs kernel_step_hook, which these steps are counted by";
  // Every block, colour sequences included, is two kernel steps.
  static const struct {
    const char* name;
    const char* format;
    // Colour sequences and runs of text added together: red, blue and x make 3, hence 6 steps. In
    // the last case the second red sends nothing, which leaves red, a and b.
    int blocks;
  } cases[] = {
      {"no codes: one text", "hello", 1},
      {"two descriptions in a row, no empty block between", "`red``blue`x", 3},
      {"run, colour, run", "ab@\x1e" "cd", 3},
      {"the same colour twice sends one sequence", "`red`a`red`b", 3},
  };
  for (const auto& c : cases) {
    phys_setup();
    kx_control.current_attribute = -1;
    // Zeroed only after the setup, so that the count covers the print alone.
    steps = 0;
    kx_print_formatted("%s", c.format);
    EXPECT_EQ(steps, 2 * c.blocks) << c.name;
  }

  phys_setup();
  steps = 0;
  const std::string long_run(300, 'x');
  kx_print_formatted("@\x1f%s", long_run.c_str());
  EXPECT_EQ(steps, 2 * 2) << "300 plain characters after a code: one colour, one block";
  // 300 characters fill three rows of 80 and 60 cells of row 4; the blank in column 61 shows that
  // nothing more was drawn.
  EXPECT_EQ(text(4, 1, 61), std::string(60, 'x') + " ");
  EXPECT_EQ(attribute(60, 4), 0x1F);
}

TEST_F(Format, LongerResultIsCutAt511Characters) {
  kx_control.colour_delimiter_char = 0;
  kx_control.attribute_code_char = 0;
  const std::string long_text(600, 'y');
  kx_print_formatted("%s", long_text.c_str());
  // 511 characters: six full rows and 31 cells of the seventh.
  EXPECT_EQ(text(6), std::string(80, 'y'));
  EXPECT_EQ(text(7, 1, 32), std::string(31, 'y') + " ");
  // The column comes first in the pair: 31 cells are filled, so the cursor waits in column 32.
  EXPECT_EQ(cursor(), std::make_pair(32, 7));
}

// The codes are still taken out of the text, but no colour changes. "warn now" is eight characters
// long, so columns 1 and 8 are its first and last cells, one after each code.
TEST_F(Format, PlainCallerSeesTheTextInItsColour) {
  kx_control.caller_ansi = 0;
  phys_set_attribute(0x07);
  kx_print_formatted("`bright red`warn @\x1f" "now");
  EXPECT_EQ(trimmed(1), "warn now");
  EXPECT_EQ(attribute(1, 1), 0x07);
  EXPECT_EQ(attribute(8, 1), 0x07);
  EXPECT_EQ(kx_control.last_error, KX_ERR_NO_GRAPHICS);
  EXPECT_EQ(kx_control.current_attribute, -1);
}

// An application hook that the kernel runs in the middle of a send prints
// itself: the outer text must come out as it was formatted.
TEST_F(Format, CallFromAHookInsideASendLeavesTheOuterTextAlone) {
  ASSERT_TRUE(kernel_counts_steps()) << "kx_poll no longer runs kernel_step_hook, which these steps are counted by";
  step_action = [] {
    // The test for step 1 keeps the hook from calling itself without end: the inner print runs
    // steps of its own, and those find a higher count.
    if (steps == 1) kx_print_formatted("%s", "`green`QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ");
  };
  kx_print_formatted("`red`abc`blue`def");
  // Step 1 falls in the block that sends red, before abc is drawn, so the 40 Qs come first. The
  // outer text then follows from column 41 in its own red and blue, untouched by the inner green.
  EXPECT_EQ(trimmed(1), std::string(40, 'Q') + "abcdef");
  EXPECT_EQ(attribute(41, 1), 0x04);
  EXPECT_EQ(attribute(44, 1), 0x01);
  EXPECT_EQ(kestrix::colour_parse_stop, '\0');
}

}  // namespace
