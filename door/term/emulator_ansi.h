// ANSI control sequences in the local terminal emulator: acting on the
// sequences the tokenizer hands on (cursor movement, positioning, clearing,
// colours, cursor save and restore, homing by "?9").
//
// The tokenizer reads the parameters in the emulator's dialect
// (emulator_internal.h); here only "?9" is told from the other texts that
// hold a "?", which count by their leading digits. Inline, for the place
// that feeds the tokenizer (emulator.cpp): a colour change, most of the
// sequences in a display file, then costs no call of its own. The unseen
// screen's read ahead (kept_reader.cpp) applies colours by the same table.
//
// Offers: kActedOnFinals, parameters_of, act_on_sequence.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>

#include "door/scrn/scrn.h"
#include "door/term/emulator_internal.h"
#include "kestrix/control.h"

namespace kestrix::emulator {
namespace ansi {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr uint8_t kLargestCoordinate = 255;  // phys_move_cursor's 8 bits

// ANSI numbers its colours black, red, green, yellow, blue, magenta, cyan,
// white; the PC's colour numbers run black, blue, green, cyan, red, ...
inline constexpr uint8_t kAnsiToPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

inline constexpr uint8_t kForegroundBits = 0x07;
inline constexpr uint8_t kBrightBit = 0x08;
inline constexpr uint8_t kBackgroundBits = 0x70;
inline constexpr uint8_t kBlinkBit = 0x80;
inline constexpr uint8_t kNormalAttribute = 0x07;

// The parameters as the emulator reads them.
struct Parameters {
  const int* values;
  int count;
};

// n of the cursor movements: the first parameter, or 1 when none was given.
inline int movement_count(const Parameters& p) {
  if (p.count == 0 || p.values[0] < 0) return 1;
  return p.values[0];
}

inline int limit(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// Explicit coordinates pass to the screen, which stops them at the window's
// edge; 0 and empty mean the first row or column, as on any ANSI terminal.
inline uint8_t coordinate(int value) {
  if (value < 1) return 1;
  return value > kLargestCoordinate ? kLargestCoordinate : static_cast<uint8_t>(value);
}

inline void position_cursor(const Parameters& parameters, const phys_text_info& info) {
  const int* p = parameters.values;
  if (parameters.count >= 2) {
    phys_move_cursor(coordinate(p[1]), coordinate(p[0]));
  } else if (parameters.count == 1) {
    phys_move_cursor(1, p[0] > 0 ? coordinate(p[0]) : info.row);
  } else {
    phys_move_cursor(1, 1);
  }
}

// What one graphic-rendition value does to the attribute: most keep some
// bits and set others; reverse and concealed work from the attribute itself.
enum class Rendition : uint8_t { kNothing, kMask, kReverse, kConceal };

struct RenditionStep {
  Rendition kind;
  uint8_t keep;  // kMask: the attribute becomes (a & keep) | set
  uint8_t set;
};

inline constexpr size_t kRenditionValues = 48;  // 0-47; the rest change nothing

constexpr std::array<RenditionStep, kRenditionValues> make_rendition_steps() {
  std::array<RenditionStep, kRenditionValues> steps{};
  const auto mask = [](int keep, int set) {
    return RenditionStep{Rendition::kMask, static_cast<uint8_t>(keep), static_cast<uint8_t>(set)};
  };
  steps[0] = mask(0, kNormalAttribute);       // reset
  steps[1] = mask(0xFF, kBrightBit);          // bright
  steps[2] = mask(~kBrightBit, 0);            // bright off
  steps[4] = mask(~kForegroundBits, 1);       // underline: the colour text mode shows it as blue
  steps[5] = mask(0xFF, kBlinkBit);           // blink
  steps[7] = {Rendition::kReverse, 0, 0};     // reverse
  steps[8] = {Rendition::kConceal, 0, 0};     // concealed: foreground as the background
  for (int colour = 0; colour < 8; ++colour) {
    steps[30 + colour] = mask(~kForegroundBits, kAnsiToPcColour[colour]);
    steps[40 + colour] = mask(~kBackgroundBits, kAnsiToPcColour[colour] << 4);
  }
  return steps;
}

inline constexpr std::array<RenditionStep, kRenditionValues> kRenditionSteps = make_rendition_steps();

// One graphic-rendition value applied to the attribute; false for a value
// that changes nothing.
inline bool apply_rendition(int value, uint8_t* attribute) {
  if (static_cast<unsigned>(value) >= kRenditionValues) return false;  // -1, -2 included
  const RenditionStep& step = kRenditionSteps[static_cast<size_t>(value)];
  const uint8_t a = *attribute;
  if (step.kind == Rendition::kMask) {  // all but two
    *attribute = static_cast<uint8_t>((a & step.keep) | step.set);
    return true;
  }
  switch (step.kind) {
    case Rendition::kReverse:
      *attribute = static_cast<uint8_t>((a << 4) | (a >> 4));
      return true;
    case Rendition::kConceal:
      *attribute = static_cast<uint8_t>((a & ~(kForegroundBits | kBrightBit)) |
                                        ((a & kBackgroundBits) >> 4));
      return true;
    default:
      return false;
  }
}

// Only the last value's attribute matters to the screen and the control
// block, so it is set once, and only when some value changed something.
inline void select_graphic_rendition(const Parameters& p) {
  uint8_t attribute = phys_attribute;
  bool applied = false;
  for (int i = 0; i < p.count; ++i) applied |= apply_rendition(p.values[i], &attribute);
  if (applied) set_attribute(attribute);
}

inline void final_byte(uint8_t final, const Parameters& p) {
  // Colour changes are most of the sequences in a display file.
  if (final == 'm') {
    select_graphic_rendition(p);
    return;
  }
  phys_text_info info;
  phys_get_info(&info);
  const int n = movement_count(p);
  switch (final) {
    case 'A':  // cursor up
      phys_move_cursor(info.column, static_cast<uint8_t>(limit(info.row - n, 1, kScreenRows)));
      break;
    case 'B':  // cursor down
      phys_move_cursor(info.column, static_cast<uint8_t>(limit(info.row + n, 1, kScreenRows)));
      break;
    case 'C':  // cursor right
      phys_move_cursor(static_cast<uint8_t>(limit(info.column + n, 1, kScreenColumns)), info.row);
      break;
    case 'D':  // cursor left
      phys_move_cursor(static_cast<uint8_t>(limit(info.column - n, 1, kScreenColumns)), info.row);
      break;
    case 'H':  // cursor position
    case 'f':
      position_cursor(p, info);
      break;
    case 'J':  // erase in display: only the whole screen
      if (p.count > 0 && p.values[0] == 2) phys_clear_window();
      break;
    case 'K':  // erase to the end of the line
      if (p.count == 0 || p.values[0] == 0) phys_erase_eol();
      break;
    case 's':  // save the cursor
      state.saved_column = info.column;
      state.saved_row = info.row;
      break;
    case 'u':  // restore the cursor
      phys_move_cursor(state.saved_column, state.saved_row);
      break;
    case 'h':  // set mode: only "?9" does anything here, homing the cursor
      if (p.count > 0 && p.values[0] == kQueryNineParameter) {
        phys_move_cursor(1, 1);
      }
      break;
    default:
      break;
  }
}

constexpr std::array<bool, 256> make_acted_on_finals() {
  std::array<bool, 256> finals{};
  for (const char final : {'m', 'A', 'B', 'C', 'D', 'H', 'f', 'J', 'K', 's', 'u', 'h'}) {
    finals[static_cast<uint8_t>(final)] = true;
  }
  return finals;
}

}  // namespace ansi

// The finals of the sequences acted on; every other is read and ignored.
inline constexpr std::array<bool, 256> kActedOnFinals = ansi::make_acted_on_finals();

// A sequence's parameters as the emulator reads them: a "?" counts as no
// digit, but "?9" has a meaning of its own (the values go to `marked`).
inline ansi::Parameters parameters_of(const host::ControlSequence& sequence,
                                      int (&marked)[host::ControlSequence::kKept]) {
  ansi::Parameters p{sequence.parameters, sequence.count};
  if (sequence.private_marker) {
    for (int i = 0; i < p.count; ++i) {
      const bool query_nine = p.values[i] == 0 && std::strcmp(sequence.texts[i], "?9") == 0;
      marked[i] = query_nine ? kQueryNineParameter : p.values[i];
    }
    p.values = marked;
  }
  return p;
}

// A control sequence with one of those finals.
inline void act_on_sequence(const host::ControlSequence& sequence) {
  int marked[host::ControlSequence::kKept];
  ansi::final_byte(sequence.final_byte, parameters_of(sequence, marked));
}

}  // namespace kestrix::emulator
