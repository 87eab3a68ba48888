// AVATAR/0+ in the local terminal emulator: acting on the commands after
// Ctrl-V and the character repeat after Ctrl-Y, which the tokenizer hands
// on with all their operands.
//
// Every rectangle a command names is clipped to the local screen's window
// first, so the screen's own limits always hold whatever a file asks for;
// a rectangle wholly outside does nothing. The commands up to the cursor
// move, and the character repeat, end insert mode.

#include <cstring>

#include "door/scrn/scrn.h"
#include "door/term/emulator_internal.h"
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

// ^V^J and ^V^K: the rows of the area (operands: lines, top, left,
// bottom, right) move by `lines`, and exactly the rows they leave are
// blanked. A count of 0, one as large as the area, or one with the top bit
// set blanks it all.
void scroll_area(const uint8_t (&operands)[host::kAvatarMaxOperands], bool down) {
  Area area{operands[2], operands[1], operands[4], operands[3]};
  if (!clip_to_window(&area)) return;
  const int lines = static_cast<int8_t>(operands[0]);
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
void clear_area(uint8_t attribute, uint8_t fill, uint8_t lines, uint8_t columns) {
  set_attribute(attribute & 0x7F);
  const phys_text_info info = screen_info();
  fill_area({info.column, info.row, info.column + columns, info.row + lines}, fill);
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

void repeat_pattern(const host::AvatarCommand& command) {
  for (uint8_t i = 0; i < command.pattern_count; ++i) {
    for (uint8_t j = 0; j < command.pattern_length; ++j) phys_write_char(command.pattern[j]);
  }
}

// The command after Ctrl-V, its operands read.
void avatar_command(const host::AvatarCommand& c) {
  const uint8_t command = c.command;
  const uint8_t* operands = c.operands;
  if (command >= host::kAvatarSetAttribute && command <= host::kAvatarMoveCursor) state.insert_mode = false;
  const phys_text_info info = screen_info();
  switch (command) {
    case host::kAvatarSetAttribute:
      set_attribute(operands[0]);
      return;
    case host::kAvatarBlinkOn:
      set_attribute(static_cast<uint8_t>(info.attribute | kBlinkBit));
      return;
    case host::kAvatarCursorUp:
      if (info.row > 1) move_by(0, -1);
      return;
    case host::kAvatarCursorDown:
      if (info.row < 25) move_by(0, 1);
      return;
    case host::kAvatarCursorLeft:
      if (info.column > 1) move_by(-1, 0);
      return;
    case host::kAvatarCursorRight:
      if (info.column < 80) move_by(1, 0);
      return;
    case host::kAvatarClearToEol:
      phys_erase_eol();
      return;
    case host::kAvatarMoveCursor:  // row, column
      phys_move_cursor(operands[1], operands[0]);
      return;
    case host::kAvatarInsertOn:
      state.insert_mode = true;
      return;
    case host::kAvatarScrollUp:
    case host::kAvatarScrollDown:
      scroll_area(c.operands, command == host::kAvatarScrollDown);
      return;
    case host::kAvatarClearArea:  // attribute, lines, columns
      clear_area(operands[0], kBlank, operands[1], operands[2]);
      return;
    case host::kAvatarFillArea:  // attribute, character, lines, columns
      clear_area(operands[0], operands[1], operands[2], operands[3]);
      return;
    case host::kAvatarDeleteChar:
      delete_char();
      return;
    case host::kAvatarRepeatPattern:
      repeat_pattern(c);
      return;
    default:  // 0, 15-24, 26 and above: read and ignored
      return;
  }
}

}  // namespace

void act_on_avatar(const host::AvatarCommand& command) {
  if (command.introducer == host::kCtrlY) {  // character, count
    state.insert_mode = false;
    repeat_char(command.operands[0], command.operands[1]);
    return;
  }
  avatar_command(command);
}

}  // namespace kestrix::emulator
