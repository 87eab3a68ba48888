// The emulator's command machine: plain characters, Ctrl-L, the AVATAR/0+
// commands after Ctrl-Y and Ctrl-V with their operands, and the Ctrl-A,
// Ctrl-F and Ctrl-K codes of older display files.
//
// Every rectangle a command names is clipped to the local screen's window
// first, so the screen's own limits always hold whatever a file asks for;
// a rectangle wholly outside does nothing.

#include <cstring>

#include "door/base/base.h"
#include "door/scrn/scrn.h"
#include "door/term/emulator_internal.h"
#include "door/term/input.h"
#include "host/avatar_commands.h"
#include "kestrix/control.h"

namespace kestrix::emulator {
namespace {

constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t kBlank = ' ';
constexpr uint8_t kMaxCells = 80;

// A 1-based, window-relative rectangle.
struct Area {
  int left, top, right, bottom;
};

phys_text_info screen_info() {
  phys_text_info info;
  phys_get_info(&info);
  return info;
}

int window_width(const phys_text_info& info) { return info.winright - info.winleft + 1; }
int window_height(const phys_text_info& info) { return info.winbottom - info.wintop + 1; }

// False when nothing of the area lies inside the window.
bool clip_to_window(Area* area) {
  const phys_text_info info = screen_info();
  if (area->left < 1) area->left = 1;
  if (area->top < 1) area->top = 1;
  if (area->right > window_width(info)) area->right = window_width(info);
  if (area->bottom > window_height(info)) area->bottom = window_height(info);
  return area->left <= area->right && area->top <= area->bottom;
}

// Fills the (clipped) area with the character in the screen's attribute.
// The cells are put as a block, so every byte is a glyph (a line feed or
// NUL as fill draws its cell too) and the cursor never moves.
void fill_area(Area area, uint8_t ch) {
  if (!clip_to_window(&area)) return;
  const uint8_t attribute = screen_info().attribute;
  uint8_t row_cells[kMaxCells * 2];
  const int width = area.right - area.left + 1;
  for (int i = 0; i < width; ++i) {
    row_cells[i * 2] = ch;
    row_cells[i * 2 + 1] = attribute;
  }
  for (int row = area.top; row <= area.bottom; ++row) {
    phys_put_area(static_cast<uint8_t>(area.left), static_cast<uint8_t>(row),
                  static_cast<uint8_t>(area.right), static_cast<uint8_t>(row), row_cells);
  }
}

// ^V^J and ^V^K: the rows of the area move by `lines`, and exactly the rows
// they leave are blanked. A count of 0, one as large as the area, or one
// with the top bit set blanks it all.
void scroll_area(bool down) {
  Area area{state.left, state.top, state.right, state.bottom};
  if (!clip_to_window(&area)) return;
  const int lines = static_cast<int8_t>(state.lines);
  if (lines <= 0 || lines > area.bottom - area.top) {
    fill_area(area, kBlank);
    return;
  }
  const auto l = static_cast<uint8_t>(area.left);
  const auto r = static_cast<uint8_t>(area.right);
  if (down) {
    if (phys_move_area(l, static_cast<uint8_t>(area.top), r,
                       static_cast<uint8_t>(area.bottom - lines), l,
                       static_cast<uint8_t>(area.top + lines)) == 0) {
      return;
    }
    fill_area({area.left, area.top, area.right, area.top + lines - 1}, kBlank);
  } else {
    if (phys_move_area(l, static_cast<uint8_t>(area.top + lines), r,
                       static_cast<uint8_t>(area.bottom), l, static_cast<uint8_t>(area.top)) == 0) {
      return;
    }
    fill_area({area.left, area.bottom - lines + 1, area.right, area.bottom}, kBlank);
  }
}

// ^V^L and ^V^M: the attribute changes (blink dropped), then the area from
// the cursor to `columns` right and `lines` down is filled.
void clear_area(uint8_t columns) {
  set_attribute(state.attribute & 0x7F);
  const phys_text_info info = screen_info();
  fill_area({info.column, info.row, info.column + columns, info.row + state.lines},
            state.fill_with_char ? state.fill_char : kBlank);
}

// ^V^N: the characters right of the cursor close up; the last column blanks.
void delete_char() {
  const phys_text_info info = screen_info();
  const int width = window_width(info);
  if (info.column < width) {
    phys_move_area(static_cast<uint8_t>(info.column + 1), info.row, static_cast<uint8_t>(width),
                   info.row, info.column, info.row);
  }
  fill_area({width, info.row, width, info.row}, kBlank);
}

void move_by(int columns, int rows) {
  const phys_text_info info = screen_info();
  phys_move_cursor(static_cast<uint8_t>(info.column + columns),
                   static_cast<uint8_t>(info.row + rows));
}

void repeat_char(uint8_t ch, uint8_t count) {
  for (uint8_t i = 0; i < count; ++i) phys_write_char(ch);
}

void repeat_pattern(uint8_t count) {
  for (uint8_t i = 0; i < count; ++i) {
    for (uint8_t j = 0; j < state.pattern_length; ++j) {
      phys_write_char(static_cast<uint8_t>(state.pattern[j]));
    }
  }
}

// The byte after Ctrl-V: commands without operands act at once; the rest
// say which operand comes next.
Command avatar_command(uint8_t command) {
  const phys_text_info info = screen_info();
  if (command >= host::kAvatarSetAttribute && command <= host::kAvatarMoveCursor) state.insert_mode = false;
  switch (command) {
    case host::kAvatarSetAttribute:
      return Command::kAttribute;
    case host::kAvatarBlinkOn:
      set_attribute(static_cast<uint8_t>(info.attribute | kBlinkBit));
      return Command::kText;
    case host::kAvatarCursorUp:
      if (info.row > 1) move_by(0, -1);
      return Command::kText;
    case host::kAvatarCursorDown:
      if (info.row < 25) move_by(0, 1);
      return Command::kText;
    case host::kAvatarCursorLeft:
      if (info.column > 1) move_by(-1, 0);
      return Command::kText;
    case host::kAvatarCursorRight:
      if (info.column < 80) move_by(1, 0);
      return Command::kText;
    case host::kAvatarClearToEol:
      phys_erase_eol();
      return Command::kText;
    case host::kAvatarMoveCursor:
      return Command::kMoveRow;
    case host::kAvatarInsertOn:
      state.insert_mode = true;
      return Command::kText;
    case host::kAvatarScrollUp:
    case host::kAvatarScrollDown:
      state.scroll_down = command == host::kAvatarScrollDown;
      return Command::kScrollLines;
    case host::kAvatarClearArea:
    case host::kAvatarFillArea:
      state.fill_with_char = command == host::kAvatarFillArea;
      return Command::kFillAttribute;
    case host::kAvatarDeleteChar:
      delete_char();
      return Command::kText;
    case host::kAvatarRepeatPattern:
      return Command::kPatternLength;
    default:  // 0, 15-24, 26 and above: read and ignored
      return Command::kText;
  }
}

// A byte in plain-text state.
Command text_byte(uint8_t byte, bool* forward) {
  const bool codes_on = kx_control.send_files_raw == 0;
  switch (byte) {
    case kFormFeed:
      state.insert_mode = false;
      set_attribute(state.clear_attribute);
      phys_clear_window();
      return Command::kText;
    case kCtrlY:
      state.insert_mode = false;
      return Command::kRepeatChar;
    case kCtrlV:
      return Command::kAvatar;
    case kCtrlA:
      if (!codes_on) break;
      *forward = false;
      kx_read_choice("\r\n");
      return Command::kText;
    case kCtrlF:
      if (!codes_on) break;
      *forward = false;
      return Command::kInfoCode;
    case kCtrlK:
      if (!codes_on) break;
      *forward = false;
      return Command::kSystemCode;
    default:
      break;
  }
  draw_plain(byte);
  return Command::kText;
}

// The operand `byte` for the command in progress; returns the next state.
Command operand_byte(uint8_t byte, bool* forward) {
  switch (state.command) {
    case Command::kText:
      return text_byte(byte, forward);
    case Command::kRepeatChar:
      state.repeat_char = byte;
      return Command::kRepeatCount;
    case Command::kRepeatCount:
      repeat_char(state.repeat_char, byte);
      return Command::kText;
    case Command::kAvatar:
      return avatar_command(byte);
    case Command::kAttribute:
      set_attribute(byte);
      return Command::kText;
    case Command::kMoveRow:
      state.row = byte;
      return Command::kMoveColumn;
    case Command::kMoveColumn:
      phys_move_cursor(byte, state.row);
      return Command::kText;
    case Command::kScrollLines:
      state.lines = byte;
      return Command::kScrollTop;
    case Command::kScrollTop:
      state.top = byte;
      return Command::kScrollLeft;
    case Command::kScrollLeft:
      state.left = byte;
      return Command::kScrollBottom;
    case Command::kScrollBottom:
      state.bottom = byte;
      return Command::kScrollRight;
    case Command::kScrollRight:
      state.right = byte;
      scroll_area(state.scroll_down);
      return Command::kText;
    case Command::kFillAttribute:
      state.attribute = byte;
      return state.fill_with_char ? Command::kFillChar : Command::kFillLines;
    case Command::kFillChar:
      state.fill_char = byte;
      return Command::kFillLines;
    case Command::kFillLines:
      state.lines = byte;
      return Command::kFillColumns;
    case Command::kFillColumns:
      clear_area(byte);
      return Command::kText;
    case Command::kPatternLength:
      state.pattern_length = byte & host::kAvatarPatternLengthMask;
      state.pattern_filled = 0;
      return state.pattern_length > 0 ? Command::kPatternBytes : Command::kPatternCount;
    case Command::kPatternBytes:
      state.pattern[state.pattern_filled++] = static_cast<char>(byte);
      state.pattern[state.pattern_filled] = '\0';
      return state.pattern_filled < state.pattern_length ? Command::kPatternBytes
                                                         : Command::kPatternCount;
    case Command::kPatternCount:
      repeat_pattern(byte);
      return Command::kText;
    case Command::kInfoCode:
      *forward = false;
      state.command = Command::kText;  // the code's text may run the kernel
      show_information(byte);
      return Command::kText;
    case Command::kSystemCode:
      *forward = false;
      state.command = Command::kText;
      run_system_code(byte);
      return Command::kText;
  }
  return Command::kText;
}

}  // namespace

void command_byte(uint8_t byte, bool* forward) {
  const Command next = operand_byte(byte, forward);
  state.command = next;
}

}  // namespace kestrix::emulator
