/*
 * Translates PC text attributes into curses attributes and colour pair numbers, and builds the
 * table of pairs behind those numbers. The scheme is chosen first and then passed to everything
 * else. cell_style() and colour_pairs() must get the same scheme, because both number their pairs
 * through pair_of() and would otherwise disagree about what a number means.
 */
#include "host/posix/console_palette.h"

namespace host {
namespace {

// PC colour number (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 grey) to the ANSI order curses uses.
constexpr short kPcToCurses[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                  COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

constexpr uint8_t kForegroundBits = 0x0F;
constexpr uint8_t kBrightBit = 0x08;
constexpr uint8_t kBlinkBit = 0x80;
constexpr int kBackgroundShift = 4;
constexpr int kBackgrounds = 8;
constexpr int kGreyOnBlack = 7;  // combination index of attribute 0x07

int foregrounds(const ColourScheme& scheme) { return scheme.depth == ColourDepth::kSixteen ? 16 : 8; }

int combinations(const ColourScheme& scheme) { return foregrounds(scheme) * kBackgrounds; }

// Pair number of combination `index` (background * foregrounds + foreground).
short pair_of(int index, const ColourScheme& scheme) {
  // Normally each index moves up by one, leaving pair 0 unused. With pair 0 as grey on black,
  // index 7 becomes 0, 0-6 become 1-7 and 8 upward stay as they are, so 64 combinations fill 0-63
  // without a gap.
  if (!scheme.pair_zero_is_grey_on_black) return static_cast<short>(index + 1);
  if (index == kGreyOnBlack) return 0;
  return static_cast<short>(index < kGreyOnBlack ? index + 1 : index);
}

}  // namespace

ColourScheme choose_colour_scheme(bool has_colours, int colours, int pairs) {
  ColourScheme scheme;
  if (!has_colours) return scheme;
  // The richer depth is tried first. With 256 colours but 64 pairs, sixteen fails for want of 128
  // pairs, and eight fits exactly and uses pair 0.
  for (ColourDepth depth : {ColourDepth::kSixteen, ColourDepth::kEight}) {
    scheme.depth = depth;
    const int needed = combinations(scheme);
    if (colours >= foregrounds(scheme) && pairs >= needed) {
      scheme.pair_zero_is_grey_on_black = pairs == needed;
      return scheme;
    }
  }
  // A fresh scheme is needed because the loop has left depth at kEight.
  return ColourScheme{};
}

short curses_colour(int pc_colour) {
  // PC colour 12 keeps 4 in its low bits, which maps to red, 1; the bright bit then makes it 9.
  const short base = kPcToCurses[pc_colour & 7];
  return static_cast<short>((pc_colour & kBrightBit) ? base + 8 : base);
}

CellStyle cell_style(uint8_t attribute, const ColourScheme& scheme) {
  CellStyle style;
  const int foreground = attribute & kForegroundBits;
  // The mask drops the blink bit. Attribute 0x1E gives foreground 14 and background 1: index 30 at
  // sixteen colours, or index 14 plus bold at eight.
  const int background = (attribute >> kBackgroundShift) & 7;
  if (attribute & kBlinkBit) style.attributes |= A_BLINK;
  switch (scheme.depth) {
    case ColourDepth::kMono:
      if (foreground & kBrightBit) style.attributes |= A_BOLD;
      if (background != 0) style.attributes |= A_REVERSE;
      break;
    case ColourDepth::kEight:
      if (foreground & kBrightBit) style.attributes |= A_BOLD;
      style.pair = pair_of(background * 8 + (foreground & 7), scheme);
      break;
    case ColourDepth::kSixteen:
      style.pair = pair_of(background * 16 + foreground, scheme);
      break;
  }
  return style;
}

std::vector<ColourPair> colour_pairs(const ColourScheme& scheme) {
  std::vector<ColourPair> pairs;
  if (scheme.depth == ColourDepth::kMono) return pairs;
  const int count = foregrounds(scheme);
  for (int index = 0; index < combinations(scheme); ++index) {
    // Undoes the index arithmetic of cell_style(): at sixteen colours, index 30 gives foreground
    // 14 and background 1.
    pairs.push_back({pair_of(index, scheme), curses_colour(index % count),
                     curses_colour(index / count)});
  }
  return pairs;
}

void install_colour_pairs(const ColourScheme& scheme) {
  // init_pair() does not set pair 0, so its colours are set as the defaults here and the loop
  // skips it.
  if (scheme.pair_zero_is_grey_on_black) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  for (const ColourPair& pair : colour_pairs(scheme)) {
    if (pair.pair != 0) init_pair(pair.pair, pair.foreground, pair.background);
  }
}

}  // namespace host
