// Colour descriptions: words to a text attribute, where reading stops, and
// the colour words taken as the application left them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config_test_fixture.h"
#include "door/base/library_state.h"
#include "door/session/config.h"
#include "door/term/colour.h"

namespace {

using namespace kestrix;
using ColourParse = config_test::LibraryFixture;

TEST_F(ColourParse, DescriptionsGiveTheirAttributes) {
  static const struct {
    const char* text;
    uint16_t expected;
  } cases[] = {
      {"bright white on blue", 0x1F},
      {"yellow", 0x06},
      {"bright yellow", 0x0E},
      {"red on white", 0x74},
      {"flashing white on red", 0xC7},
      {"BROWN", 0x06},
      {"grey on magenta", 0x57},
      {"black", 0x00},
      {"", 0x07},
      {"on", 0x07},                        // unknown words are ignored
      {"  \tcyan\t\ton  green  ", 0x23},
      {"white on red on blue", 0x17},      // every later colour is the background
      {"bright", 0x0F},
      {"Bright Red", 0x0C},
      {"reddish", 0x07},
      {"bright purple on black", 0x08},  // black is the first colour: the foreground
  };
  for (const auto& c : cases) EXPECT_EQ(kx_parse_colour(c.text, nullptr), c.expected) << '"' << c.text << '"';
}

TEST_F(ColourParse, LongWordsAreIgnoredAndReadingGoesOn) {
  const std::string text = std::string(100, 'r') + " red on " + std::string(39, 'x') + "blue blue";
  EXPECT_EQ(kx_parse_colour(text.c_str(), nullptr), 0x14);
}

TEST_F(ColourParse, StopsAtTheStopCharacterOrTheEnd) {
  static const struct {
    char stop;
    const char* text;
    uint16_t expected;
    size_t stopped_at;
  } cases[] = {
      {'`', "red on blue`Hello", 0x14, 11},
      {'`', "red`blue", 0x04, 3},
      {'`', "`red", 0x07, 0},
      {'`', "red", 0x04, 3},
      {0, "red`blue", 0x07, 8},  // no stop character: "red`blue" is one unknown word
  };
  for (const auto& c : cases) {
    colour_parse_stop = c.stop;
    const char* stop = nullptr;
    EXPECT_EQ(kx_parse_colour(c.text, &stop), c.expected) << c.text;
    EXPECT_EQ(static_cast<size_t>(stop - c.text), c.stopped_at) << c.text;
  }
}

TEST_F(ColourParse, ColourWordsAreComparedAsTheyStand) {
  std::strcpy(kx_control.colour_words[4], "ROT");   // red
  std::strcpy(kx_control.colour_words[1], "blau");  // lower case never matches
  EXPECT_EQ(kx_parse_colour("rot", nullptr), 0x04);
  EXPECT_EQ(kx_parse_colour("red", nullptr), 0x07);
  EXPECT_EQ(kx_parse_colour("blau", nullptr), 0x07);
  EXPECT_STREQ(kx_control.colour_words[1], "blau");
}

TEST_F(ColourParse, DoesNotStartTheSessionWhileTheConfigurationIsRead) {
  held.restart(harness::Start::kNone);
  fill_empty_tables();  // the colour words
  config_reading = 1;   // as the reader has it while it reads
  EXPECT_EQ(kx_parse_colour("red", nullptr), 0x04);
  EXPECT_EQ(session_started, 0);
}

}  // namespace
