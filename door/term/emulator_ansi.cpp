// ANSI control sequences in the local terminal emulator: reading the
// parameters of ESC [ ... and acting on the final byte (cursor movement,
// positioning, clearing, colours, cursor save and restore).
//
// Parameters are kept as the emulator has always kept them: at most 3
// characters of digits and "?" each and at most 10 of them; anything longer
// drops the sequence and the bytes after it are text again. A finished
// parameter is its decimal value, -1 when empty, -2 for the text "?9".

#include "door/kestrix.h"
#include "door/scrn/scrn.h"
#include "door/term/emulator_internal.h"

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

void finish_parameter() {
  const char* text = state.parameter_text;
  int16_t value;
  if (state.parameter_text_length == 0) {
    value = kEmptyParameter;
  } else if (text[0] == '?' && text[1] == '9' && text[2] == '\0') {
    value = kQueryNineParameter;
  } else {
    // The leading digits, as atoi reads them: "?33" counts as 0.
    value = 0;
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p) {
      value = static_cast<int16_t>(value * 10 + (*p - '0'));
    }
  }
  state.parameters[state.parameter_count++] = value;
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

// One graphic-rendition value applied to the attribute; false for a value
// that changes nothing.
bool apply_rendition(int16_t value, uint8_t* attribute) {
  uint8_t a = *attribute;
  switch (value) {
    case 0:  // reset
      a = kNormalAttribute;
      break;
    case 1:  // bright
      a |= kBrightBit;
      break;
    case 2:  // bright off
      a &= static_cast<uint8_t>(~kBrightBit);
      break;
    case 4:  // underline: the colour text mode shows it as blue
      a = static_cast<uint8_t>((a & ~kForegroundBits) | 1);
      break;
    case 5:  // blink
      a |= kBlinkBit;
      break;
    case 7:  // reverse
      a = static_cast<uint8_t>((a << 4) | (a >> 4));
      break;
    case 8:  // concealed: foreground as the background
      a = static_cast<uint8_t>((a & ~(kForegroundBits | kBrightBit)) |
                               ((a & kBackgroundBits) >> 4));
      break;
    default:
      if (value >= 30 && value <= 37) {
        a = static_cast<uint8_t>((a & ~kForegroundBits) | kAnsiToPcColour[value - 30]);
      } else if (value >= 40 && value <= 47) {
        a = static_cast<uint8_t>((a & ~kBackgroundBits) | (kAnsiToPcColour[value - 40] << 4));
      } else {
        return false;
      }
      break;
  }
  *attribute = a;
  return true;
}

void select_graphic_rendition(const phys_text_info& info) {
  uint8_t attribute = info.attribute;
  for (uint8_t i = 0; i < state.parameter_count; ++i) {
    if (apply_rendition(state.parameters[i], &attribute)) set_attribute(attribute);
  }
}

void final_byte(uint8_t final) {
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
    case 'm':
      select_graphic_rendition(info);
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

void sequence_byte(uint8_t byte) {
  if ((byte >= '0' && byte <= '9') || byte == '?') {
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
