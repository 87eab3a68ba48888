// Colour changes: the ANSI and AVATAR bytes a caller receives, and what the
// change does to current_attribute, the local screen and last_error.

#include <gtest/gtest.h>

#include <string>

#include "door/term/output.h"
#include "door/term/output_internal.h"
#include "output_test_fixture.h"

namespace {

using kestrix::output::build_colour_change;
using kestrix::output::colour_change;
using term_test::TermTest;

std::string sent(const colour_change& change) { return std::string(change.bytes, change.length); }

// A caller's session in order: each change starts from the attribute the
// one before made current, as the ANSI codes depend on what the caller's
// terminal already has.
TEST(ColourWireForms, AnsiSequenceFollowsTheCurrentAttribute) {
  static const struct {
    uint8_t wanted;
    const char* expected;
  } steps[] = {
      {0x07, "\x1b[0;37;40m"},    // unknown before: full reset
      {0x0F, "\x1b[1m"},          // bright added
      {0x07, "\x1b[0;37;40m"},    // bright taken away needs a reset
      {0x1E, "\x1b[1;33;44m"},    // bright, brown and blue
      {0x9E, "\x1b[5m"},          // blink added
      {0x1E, "\x1b[0;1;33;44m"},  // blink taken away needs a reset
      {0x1E, ""},                 // nothing differs
      {0x14, "\x1b[0;31;44m"},    // bright taken away, red
      {0x34, "\x1b[46m"},         // background only: cyan
      {0x31, "\x1b[34m"},         // foreground only: blue
      {0xFF, "\x1b[5;1;37;47m"},  // everything added at once
  };
  int16_t current = -1;
  for (const auto& step : steps) {
    const colour_change change = build_colour_change(current, step.wanted, false, true, false);
    EXPECT_TRUE(change.accepted);
    EXPECT_TRUE(change.make_current);
    EXPECT_EQ(sent(change), step.expected) << "from " << current << " to " << int{step.wanted};
    current = step.wanted;
  }
}

TEST(ColourWireForms, EachTerminalAndOption) {
  static const struct {
    const char* name;
    int16_t current;
    uint8_t wanted;
    bool avatar, ansi, full;
    bool accepted, make_current;
    const char* expected;  // the bytes, as a string of that many characters
    size_t length;
  } cases[] = {
      {"ANSI, the same attribute again", 0x1F, 0x1F, false, true, false, true, true, "", 0},
      {"ANSI with full codes, the same again", 0x1F, 0x1F, false, true, true, true, true,
       "\x1b[0;1;37;44m", 12},
      {"ANSI with full codes, a small change", 0x07, 0x0F, false, true, true, true, true,
       "\x1b[0;1;37;40m", 12},
      {"AVATAR", -1, 0x1F, true, false, false, true, true, "\x16\x01\x1f", 3},
      {"AVATAR, the same attribute again", 0x1F, 0x1F, true, false, false, true, false, "", 0},
      {"AVATAR with full codes, the same again", 0x1F, 0x1F, true, false, true, true, true,
       "\x16\x01\x1f", 3},
      {"AVATAR black on black is a zero byte", 0x07, 0x00, true, false, false, true, true,
       "\x16\x01\x00", 3},
      {"AVATAR before ANSI", 0x07, 0x1F, true, true, false, true, true, "\x16\x01\x1f", 3},
      {"plain terminal", 0x07, 0x1F, false, false, false, false, false, "", 0},
  };
  for (const auto& c : cases) {
    const colour_change change = build_colour_change(c.current, c.wanted, c.avatar, c.ansi, c.full);
    EXPECT_EQ(change.accepted, c.accepted) << c.name;
    EXPECT_EQ(change.make_current, c.make_current) << c.name;
    EXPECT_EQ(sent(change), std::string(c.expected, c.length)) << c.name;
  }
}

using SetColour = TermTest;

TEST_F(SetColour, CurrentAttributeLocalScreenAndError) {
  static const struct {
    const char* name;
    bool avatar, ansi;
    int16_t current, requested;
    int16_t current_after;
    uint8_t local_after;  // the local screen starts in 0x07
    uint16_t error;
  } cases[] = {
      {"ANSI", false, true, -1, 0x1E, 0x1E, 0x1E, 0},
      {"AVATAR", true, false, 0x07, 0x4F, 0x4F, 0x4F, 0},
      {"only the low byte counts", false, true, -1, 0x171, 0x71, 0x71, 0},
      {"-1 does nothing", false, true, 0x1E, -1, 0x1E, 0x07, 0},
      {"plain caller", false, false, 0x1E, 0x2F, 0x1E, 0x07, KX_ERR_NO_GRAPHICS},
      {"plain caller, -1", false, false, 0x1E, -1, 0x1E, 0x07, 0},
  };
  for (const auto& c : cases) {
    phys_set_attribute(0x07);
    kx_control.caller_avatar = c.avatar;
    kx_control.caller_ansi = c.ansi;
    kx_control.current_attribute = c.current;
    kx_control.last_error = 0;

    kx_set_colour(c.requested);

    EXPECT_EQ(kx_control.current_attribute, c.current_after) << c.name;
    EXPECT_EQ(phys_attribute, c.local_after) << c.name;
    EXPECT_EQ(kx_control.last_error, c.error) << c.name;
  }
}

TEST_F(SetColour, TextAfterAChangeIsDrawnInTheNewColour) {
  kx_write_text("a");
  kx_set_colour(0x1F);
  kx_write_text("b");
  kx_set_colour(0x9C);
  kx_write_char('c');
  EXPECT_EQ(text(1, 1, 3), "abc");
  EXPECT_EQ(attribute(1, 1), 0x07);
  EXPECT_EQ(attribute(2, 1), 0x1F);
  EXPECT_EQ(attribute(3, 1), 0x9C);
}

}  // namespace
