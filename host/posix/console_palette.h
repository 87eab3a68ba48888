// Console palette: how a PC text attribute is drawn in curses colours.
//
// The attribute byte holds the foreground in bits 0-2, bright in bit 3, the
// background in bits 4-6 and blink in bit 7. PC colour numbers differ from
// the ANSI ones curses uses (PC 1 is blue, ANSI 1 red), so they are mapped.
// Bright foregrounds are colours 8-15 where the terminal has 16 colours and
// bold where it has 8; blink is A_BLINK. A terminal without colours gets
// bold for bright and reverse video for a coloured background.
//
// Each foreground/background combination is one colour pair, numbered from
// 1. A terminal with exactly as many pairs as combinations has pair 0 stand
// in for grey on black (the terminal's own default colours), which is the
// only way to fit them.
//
// Offers: choose_colour_scheme(), cell_style(), colour_pairs() (pure), and
// install_colour_pairs() which tells curses.
#pragma once

#include <cstdint>
#include <vector>

#include "host/posix/console_curses.h"

namespace host {

enum class ColourDepth : uint8_t { kMono, kEight, kSixteen };

struct ColourScheme {
  ColourDepth depth = ColourDepth::kMono;
  bool pair_zero_is_grey_on_black = false;
};

// From what the terminal offers: has_colors(), COLORS and COLOR_PAIRS.
ColourScheme choose_colour_scheme(bool has_colours, int colours, int pairs);

// The curses colour of a PC colour number 0-15 on a 16-colour terminal.
short curses_colour(int pc_colour);

// What a cell of `attribute` is drawn with.
struct CellStyle {
  attr_t attributes = A_NORMAL;
  short pair = 0;
};
CellStyle cell_style(uint8_t attribute, const ColourScheme& scheme);

// A colour pair the scheme uses, for init_pair.
struct ColourPair {
  short pair;
  short foreground;
  short background;
};
std::vector<ColourPair> colour_pairs(const ColourScheme& scheme);

// Defines the scheme's pairs on the current curses screen (after
// start_color()).
void install_colour_pairs(const ColourScheme& scheme);

}  // namespace host
