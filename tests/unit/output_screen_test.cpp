// Clearing the screen (when it is skipped, the commands a caller receives,
// the colour sent again afterwards) and the modem-line operations of a local
// session.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "door/term/output.h"
#include "door/term/output_internal.h"
#include "output_test_fixture.h"

namespace {

using kestrix::output::build_clear_commands;
using kestrix::output::kMaxClearCommands;
using term_test::TermTest;

// Whole lists are compared, so order and number both count: a RIP caller gets three commands, or
// two when the text window is kept, and the form feed comes last.
TEST(ClearCommands, RipResetsComeBeforeTheFormFeed) {
  static const struct {
    const char* name;
    bool rip, keep_text_window;
    std::vector<std::string_view> expected;
  } cases[] = {
      {"RIP caller", true, false, {"!|*", "!|w0000270M12", "\x0c"}},
      {"RIP caller keeping the text window", true, true, {"!|*", "\x0c"}},
      {"any other caller", false, false, {"\x0c"}},
      {"keeping the window means nothing without RIP", false, true, {"\x0c"}},
  };
  for (const auto& c : cases) {
    std::string_view commands[kMaxClearCommands];
    // Only the first count entries are filled in, so the comparison below stops there and ignores
    // the rest of the array.
    const size_t count = build_clear_commands(c.rip, c.keep_text_window, commands);
    EXPECT_EQ(std::vector<std::string_view>(commands, commands + count), c.expected) << c.name;
  }
}

using ClearScreen = TermTest;

// A clear is skipped only if three things hold: always_clear_screen is 0, the preference is known
// (exitinfo_loaded set or dropfile_kind 9), and bit 0x02 of caller_flags is off. The value 0xFD
// has every other bit on, which shows that no other bit counts as a yes.
TEST_F(ClearScreen, SkippedOnlyWhenTheCallerSaidNoAndThatIsKnown) {
  static const struct {
    const char* name;
    uint8_t always, caller_flags, exitinfo_loaded, dropfile_kind;
    bool cleared;
  } cases[] = {
      {"EXITINFO.BBS read, caller says no", 0, 0x00, 1, 1, false},
      {"custom drop file, caller says no", 0, 0xFD, 0, 9, false},
      {"EXITINFO.BBS read, caller says yes", 0, 0x02, 1, 1, true},
      {"always clear overrides the caller", 1, 0x00, 1, 9, true},
      {"preference unknown: any other drop file", 0, 0x00, 0, 1, true},
      {"preference unknown: local session", 0, 0x00, 0, 100, true},
  };
  for (const auto& c : cases) {
    // A skipped clear leaves its text and cursor behind, so each row needs a fresh page.
    phys_setup();
    kx_write_text("old text");
    kx_control.always_clear_screen = c.always;
    kx_control.caller_flags = c.caller_flags;
    kx_control.exitinfo_loaded = c.exitinfo_loaded;
    kx_control.dropfile_kind = c.dropfile_kind;

    kx_clear_screen();

    EXPECT_EQ(trimmed(1), c.cleared ? "" : "old text") << c.name;
    // "old text" is eight glyphs long, so an untouched cursor stands in column 9.
    EXPECT_EQ(cursor(), c.cleared ? std::make_pair(1, 1) : std::make_pair(9, 1)) << c.name;
  }
}

// The clear makes the attribute unknown and then sets the old colour again. A plain caller cannot
// receive it, so 0x1E ends as -1 with an error; with no colour set there is nothing to send and no
// error.
TEST_F(ClearScreen, ColourIsSentAgainAfterTheClear) {
  static const struct {
    const char* name;
    bool ansi, avatar;
    int16_t colour;
    int16_t colour_after;
    uint16_t error;
  } cases[] = {
      {"ANSI", true, false, 0x1E, 0x1E, 0},
      {"AVATAR", false, true, 0x1E, 0x1E, 0},
      {"no colour yet", true, false, -1, -1, 0},
      {"plain caller loses the colour", false, false, 0x1E, -1, KX_ERR_NO_GRAPHICS},
  };
  // Forces the clear in all rows, whatever the caller's preference.
  kx_control.always_clear_screen = 1;
  for (const auto& c : cases) {
    phys_setup();
    phys_set_attribute(0x07);
    kx_control.caller_ansi = c.ansi;
    kx_control.caller_avatar = c.avatar;
    kx_control.current_attribute = c.colour;
    kx_control.last_error = 0;

    kx_clear_screen();

    EXPECT_EQ(kx_control.current_attribute, c.colour_after) << c.name;
    EXPECT_EQ(kx_control.last_error, c.error) << c.name;
  }
}

TEST_F(ClearScreen, LocalScreenIsBlankedInTheCurrentColour) {
  kx_control.always_clear_screen = 1;
  kx_write_text("old text");
  kx_set_colour(0x1F);
  kx_clear_screen();
  EXPECT_EQ(glyph(1, 1), ' ');
  // This cell was written before the colour change, so it shows that the clear replaces attributes
  // as well as glyphs. The last cell, 80,25, shows that it reaches the end of the page.
  EXPECT_EQ(attribute(1, 1), 0x1F);
  EXPECT_EQ(attribute(80, 25), 0x1F);
}

using ModemLine = TermTest;

TEST_F(ModemLine, LocalSessionHasNoLine) {
  kx_set_dtr(1);
  EXPECT_EQ(kx_control.last_error, KX_ERR_NEEDS_REMOTE) << "DTR";

  // Reset so that the error left by the DTR call cannot satisfy the carrier check.
  kx_control.last_error = 0;
  EXPECT_EQ(kx_carrier_present(), 0) << "carrier";
  EXPECT_EQ(kx_control.last_error, KX_ERR_NEEDS_REMOTE) << "carrier";

  kx_control.last_error = 0;
  const int64_t before = fake.clock.now_ms();
  kx_drain_output(192);
  EXPECT_EQ(fake.clock.now_ms(), before) << "drain returns at once";
  EXPECT_EQ(kx_control.last_error, 0) << "drain";
}

}  // namespace
