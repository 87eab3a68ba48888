// ANSI control sequences in the local terminal emulator: reading the
// parameters of ESC [ ... and acting on the final byte (cursor movement,
// positioning, clearing, colours, cursor save and restore).
//
// Parameters are kept as the emulator has always kept them: at most 3
// characters of digits and "?" each and at most 10 of them; anything longer
// drops the sequence and the bytes after it are text again. A finished
// parameter is its decimal value, -1 when empty, -2 for the text "?9".

#include <array>
#include <cstddef>
#include <cstring>

#include "door/scrn/scrn.h"
#include "door/term/emulator_internal.h"
#include "kestrix/control.h"

namespace kestrix::emulator {
namespace {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr uint8_t kLargestCoordinate = 255;  // phys_move_cursor's 8 bits

// ANSI numbers its colours black, red, green, yellow, blue, magenta, cyan,
// white; the PC's colour numbers run black, blue, green, cyan, red, ...
constexpr uint8_t kAnsiToPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr uint8_t kForegroundBits = 0x07;
constexpr uint8_t kBrightBit = 0x08;
constexpr uint8_t kBackgroundBits = 0x70;
constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t kNormalAttribute = 0x07;

bool parameter_char(uint8_t byte) { return (byte >= '0' && byte <= '9') || byte == '?'; }

// The value of a parameter's text (`length` characters and a NUL).
int16_t parameter_value(const char* text, uint8_t length) {
  if (length == 0) return kEmptyParameter;
  if (text[0] == '?' && text[1] == '9' && text[2] == '\0') return kQueryNineParameter;
  // The leading digits, as atoi reads them: "?33" counts as 0.
  int16_t value = 0;
  for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
    value = static_cast<int16_t>(value * 10 + (*p - '0'));
  }
  return value;
}

void finish_parameter() {
  state.parameters[state.parameter_count++] =
      parameter_value(state.parameter_text, state.parameter_text_length);
  state.parameter_text_length = 0;
  state.parameter_text[0] = '\0';
}

// n of the cursor movements: the first parameter, or 1 when none was given.
int movement_count() {
  if (state.parameter_count == 0 || state.parameters[0] < 0) return 1;
  return state.parameters[0];
}

int limit(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// Explicit coordinates pass to the screen, which stops them at the window's
// edge; 0 and empty mean the first row or column, as on any ANSI terminal.
uint8_t coordinate(int16_t value) {
  if (value < 1) return 1;
  return value > kLargestCoordinate ? kLargestCoordinate : static_cast<uint8_t>(value);
}

void position_cursor(const phys_text_info& info) {
  const int16_t* p = state.parameters;
  if (state.parameter_count >= 2) {
    phys_move_cursor(coordinate(p[1]), coordinate(p[0]));
  } else if (state.parameter_count == 1) {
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

constexpr size_t kRenditionValues = 48;  // 0-47; the rest change nothing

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

constexpr std::array<RenditionStep, kRenditionValues> kRenditionSteps = make_rendition_steps();

}  // namespace

bool apply_rendition(int16_t value, uint8_t* attribute) {
  if (value < 0 || static_cast<size_t>(value) >= kRenditionValues) return false;
  const RenditionStep& step = kRenditionSteps[static_cast<size_t>(value)];
  const uint8_t a = *attribute;
  switch (step.kind) {
    case Rendition::kNothing:
      return false;
    case Rendition::kMask:
      *attribute = static_cast<uint8_t>((a & step.keep) | step.set);
      return true;
    case Rendition::kReverse:
      *attribute = static_cast<uint8_t>((a << 4) | (a >> 4));
      return true;
    case Rendition::kConceal:
      *attribute = static_cast<uint8_t>((a & ~(kForegroundBits | kBrightBit)) |
                                        ((a & kBackgroundBits) >> 4));
      return true;
  }
  return false;
}

namespace {

// Only the last value's attribute matters to the screen and the control
// block, so it is set once, and only when some value changed something.
void select_graphic_rendition() {
  uint8_t attribute = phys_attribute;
  bool applied = false;
  for (uint8_t i = 0; i < state.parameter_count; ++i) {
    applied |= apply_rendition(state.parameters[i], &attribute);
  }
  if (applied) set_attribute(attribute);
}

void final_byte(uint8_t final) {
  // Colour changes are most of the sequences in a display file.
  if (final == 'm') {
    select_graphic_rendition();
    return;
  }
  phys_text_info info;
  phys_get_info(&info);
  const int n = movement_count();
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
      position_cursor(info);
      break;
    case 'J':  // erase in display: only the whole screen
      if (state.parameter_count > 0 && state.parameters[0] == 2) phys_clear_window();
      break;
    case 'K':  // erase to the end of the line
      if (state.parameter_count == 0 || state.parameters[0] == 0) phys_erase_eol();
      break;
    case 's':  // save the cursor
      state.saved_column = info.column;
      state.saved_row = info.row;
      break;
    case 'u':  // restore the cursor
      phys_move_cursor(state.saved_column, state.saved_row);
      break;
    case 'h':  // set mode: only "?9" does anything here, homing the cursor
      if (state.parameter_count > 0 && state.parameters[0] == kQueryNineParameter) {
        phys_move_cursor(1, 1);
      }
      break;
    default:  // everything else is read and ignored
      break;
  }
}

}  // namespace

const uint8_t* whole_sequence(const uint8_t* parameters) {
  // The same reading as sequence_byte's, on the text in place, each value
  // worked out as its digits go by. The values go straight into the
  // state: a sequence given back to the byte path is read again from its
  // ESC there, which starts the values afresh, and nothing reads a value
  // past parameter_count.
  int16_t* values = state.parameters;
  uint8_t count = 0;
  const uint8_t* digits;
  size_t length;
  const uint8_t* p = parameters;
  for (;;) {
    digits = p;
    int16_t value = 0;
    for (unsigned digit; (digit = *p - unsigned{'0'}) <= 9; ++p) {
      if (p - digits >= static_cast<ptrdiff_t>(kParameterTextMax)) return nullptr;  // dropped
      value = static_cast<int16_t>(value * 10 + static_cast<int16_t>(digit));
    }
    // "?" (the set-mode sequences, rare in a file) and the end of the text
    // are left to the byte path.
    if (*p == '?' || *p == '\0') return nullptr;
    length = static_cast<size_t>(p - digits);
    if (length == 0) value = kEmptyParameter;
    if (*p != ';') {
      if (length > 0 && count < kParameterMax) {
        values[count++] = value;
        length = 0;
      }
      break;
    }
    if (count >= kParameterMax) return nullptr;  // too many: dropped
    values[count++] = value;
    ++p;
  }
  state.parameter_count = count;
  // An eleventh parameter's characters stay in the text, as the byte path
  // leaves them; otherwise the text is empty.
  if (length > 0) std::memcpy(state.parameter_text, digits, length);
  state.parameter_text[length] = '\0';
  state.parameter_text_length = static_cast<uint8_t>(length);
  state.escape = Escape::kNone;
  final_byte(*p);
  return p + 1;
}

void sequence_byte(uint8_t byte) {
  if (parameter_char(byte)) {
    if (state.parameter_text_length >= kParameterTextMax) {
      state.escape = Escape::kNone;  // too long: dropped
      return;
    }
    state.parameter_text[state.parameter_text_length++] = static_cast<char>(byte);
    state.parameter_text[state.parameter_text_length] = '\0';
    return;
  }
  if (byte == ';') {
    if (state.parameter_count >= kParameterMax) {
      state.escape = Escape::kNone;  // too many: dropped
      return;
    }
    finish_parameter();
    return;
  }
  state.escape = Escape::kNone;
  if (state.parameter_text_length > 0 && state.parameter_count < kParameterMax) finish_parameter();
  final_byte(byte);
}

}  // namespace kestrix::emulator
