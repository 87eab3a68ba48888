/*
 * Checks how PC text attributes become curses colours and styles. choose_colour_scheme picks a
 * depth from what the terminal offers, colour_pairs lists the pairs to define for it, and
 * cell_style turns an attribute byte into a pair number and style bits. The tests cover the
 * choice, the resulting colours, and the agreement between the last two functions, on which the
 * painter's output depends. No curses screen is needed.
 */
#include "host/posix/console_palette.h"

#include <gtest/gtest.h>

#include <map>

namespace host {
namespace {

TEST(ConsolePalette, SchemeFollowsWhatTheTerminalOffers) {
  // Sixteen foregrounds on eight backgrounds take 128 pairs, eight on eight take 64. With exactly
  // that many, pair 0 has to be one of them, and curses keeps it for the default colours, so it
  // serves as grey on black. With fewer, the next lower depth is used: 16 colours with 64 pairs
  // give kEight.
  static const struct {
    const char* name;
    bool has_colours;
    int colours, pairs;
    ColourDepth depth;
    bool pair_zero;
  } cases[] = {
      {"xterm-256color", true, 256, 65536, ColourDepth::kSixteen, false},
      {"16 colours, 256 pairs", true, 16, 256, ColourDepth::kSixteen, false},
      {"16 colours, pairs just enough", true, 16, 128, ColourDepth::kSixteen, true},
      {"16 colours, 64 pairs: 8 colours and bold", true, 16, 64, ColourDepth::kEight, true},
      {"xterm: 8 colours, 64 pairs", true, 8, 64, ColourDepth::kEight, true},
      {"8 colours, plenty of pairs", true, 8, 256, ColourDepth::kEight, false},
      {"too few pairs", true, 8, 32, ColourDepth::kMono, false},
      {"no colours", false, 0, 0, ColourDepth::kMono, false},
  };
  for (const auto& c : cases) {
    const ColourScheme scheme = choose_colour_scheme(c.has_colours, c.colours, c.pairs);
    EXPECT_EQ(scheme.depth, c.depth) << c.name;
    EXPECT_EQ(scheme.pair_zero_is_grey_on_black, c.pair_zero) << c.name;
  }
}

// Colours of -1 mean that the style's pair is not among those colour_pairs lists, as the mono
// cases expect.
struct Drawn {
  short foreground, background;
  bool bold, blink, reverse;
};

// How an attribute comes out: its style, with the pair resolved to colours.
Drawn drawn(uint8_t attribute, const ColourScheme& scheme) {
  std::map<short, ColourPair> pairs;
  for (const ColourPair& pair : colour_pairs(scheme)) pairs[pair.pair] = pair;
  const CellStyle style = cell_style(attribute, scheme);
  Drawn result{-1, -1, (style.attributes & A_BOLD) != 0, (style.attributes & A_BLINK) != 0,
               (style.attributes & A_REVERSE) != 0};
  if (const auto found = pairs.find(style.pair); found != pairs.end()) {
    result.foreground = found->second.foreground;
    result.background = found->second.background;
  }
  return result;
}

TEST(ConsolePalette, AttributesToColours) {
  const ColourScheme sixteen{ColourDepth::kSixteen, false};
  const ColourScheme eight{ColourDepth::kEight, true};
  const ColourScheme mono{ColourDepth::kMono, false};
  // Not static like the other tables: the rows point to the local schemes above, and a static
  // table would keep stale pointers if the test ran again.
  const struct {
    const char* name;
    const ColourScheme* scheme;
    // Bits 0-3 are the foreground, 4-6 the background and 7 blink. 0x1E is foreground 14 on
    // background 1: 14 is brown, 6, plus 8 for bright, hence COLOR_YELLOW + 8 on blue. PC numbers
    // have red as 4 and blue as 1, curses the other way round, so the numbers cannot be passed
    // straight through.
    uint8_t attribute;
    Drawn expected;
  } cases[] = {
      {"grey on black", &sixteen, 0x07, {COLOR_WHITE, COLOR_BLACK, false, false, false}},
      {"PC blue is curses blue", &sixteen, 0x01, {COLOR_BLUE, COLOR_BLACK, false, false, false}},
      {"PC cyan", &sixteen, 0x03, {COLOR_CYAN, COLOR_BLACK, false, false, false}},
      {"PC red", &sixteen, 0x04, {COLOR_RED, COLOR_BLACK, false, false, false}},
      {"PC brown is curses yellow", &sixteen, 0x06, {COLOR_YELLOW, COLOR_BLACK, false, false, false}},
      {"yellow on blue", &sixteen, 0x1E, {COLOR_YELLOW + 8, COLOR_BLUE, false, false, false}},
      {"dark grey", &sixteen, 0x08, {COLOR_BLACK + 8, COLOR_BLACK, false, false, false}},
      {"black on grey", &sixteen, 0x70, {COLOR_BLACK, COLOR_WHITE, false, false, false}},
      {"blinking bright red", &sixteen, 0x8C, {COLOR_RED + 8, COLOR_BLACK, false, true, false}},
      {"bit 7 is blink, not a bright background", &sixteen, 0xF1, {COLOR_BLUE, COLOR_WHITE, false, true, false}},
      {"8 colours: bright is bold", &eight, 0x1E, {COLOR_YELLOW, COLOR_BLUE, true, false, false}},
      {"8 colours: grey on black", &eight, 0x07, {COLOR_WHITE, COLOR_BLACK, false, false, false}},
      {"8 colours: magenta on green", &eight, 0x25, {COLOR_MAGENTA, COLOR_GREEN, false, false, false}},
      {"mono: background is reverse", &mono, 0x70, {-1, -1, false, false, true}},
      {"mono: bright is bold", &mono, 0x0F, {-1, -1, true, false, false}},
  };
  for (const auto& c : cases) {
    const Drawn got = drawn(c.attribute, *c.scheme);
    EXPECT_EQ(got.foreground, c.expected.foreground) << c.name;
    EXPECT_EQ(got.background, c.expected.background) << c.name;
    EXPECT_EQ(got.bold, c.expected.bold) << c.name;
    EXPECT_EQ(got.blink, c.expected.blink) << c.name;
    EXPECT_EQ(got.reverse, c.expected.reverse) << c.name;
  }
  EXPECT_EQ(cell_style(0x07, eight).pair, 0) << "with pairs just enough, grey on black takes pair 0";
}

// Every attribute gets a pair the terminal has, and no two colour
// combinations share one.
TEST(ConsolePalette, PairsFitTheTerminal) {
  static const struct {
    const char* name;
    // The exact sizes leave no spare pair, so pair 0 must be in use there; the roomy ones leave it
    // alone.
    int colours, pairs;
  } cases[] = {{"256 colours", 256, 65536}, {"16 exactly", 16, 128}, {"8 exactly", 8, 64}, {"8 roomy", 8, 100}};
  for (const auto& c : cases) {
    const ColourScheme scheme = choose_colour_scheme(true, c.colours, c.pairs);
    std::map<short, std::pair<short, short>> colours_of_pair;
    for (const ColourPair& pair : colour_pairs(scheme)) {
      // Valid pair numbers run from 0 to one less than the terminal's count.
      EXPECT_TRUE(pair.pair >= 0 && pair.pair < c.pairs) << c.name << " pair " << pair.pair;
      // emplace reports false when the number is already taken, which would mean a second
      // definition replacing the first.
      EXPECT_TRUE(colours_of_pair.emplace(pair.pair, std::make_pair(pair.foreground, pair.background)).second)
          << c.name << " pair " << pair.pair << " defined twice";
    }
    // Goes through all 256 bytes, blink and bright included, because a page may hold any of them;
    // a pair missing from the list would be drawn without ever being defined.
    for (int attribute = 0; attribute < 256; ++attribute) {
      const short pair = cell_style(static_cast<uint8_t>(attribute), scheme).pair;
      EXPECT_TRUE(colours_of_pair.count(pair)) << c.name << " attribute " << attribute;
    }
  }
}

}  // namespace
}  // namespace host
