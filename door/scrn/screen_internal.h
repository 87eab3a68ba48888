// What the local screen's files share among themselves: the page geometry,
// cursor synchronisation with the hardware, the drawing core and the memory
// for saved areas. Not for use outside door/scrn (tests excepted).
#pragma once

#include <cstddef>
#include <cstdint>

#include "door/scrn/scrn.h"
#include "host/video.h"

namespace kestrix::scrn {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kCellBytes = 2;
constexpr int kRowBytes = kColumns * kCellBytes;
constexpr int kMaxCells = kColumns * kRows;
constexpr uint8_t kBlank = ' ';

inline int window_width() { return phys_winright - phys_winleft + 1; }
inline int window_height() { return phys_winbottom - phys_wintop + 1; }

// The cell at a window-relative, 0-based position.
inline uint8_t* window_cell(int column, int row) {
  return phys_buffer + (phys_wintop + row) * kRowBytes + (phys_winleft + column) * kCellBytes;
}

// The hardware cursor and the notice kept back while updates are held
// (scrn.h): the absolute position last put there, and whether cells
// changed.
struct Held {
  bool on;
  bool cursor_written;
  bool touched;
  uint8_t row, column;
};
extern Held held;

// The video service's side, out of line.
host::CursorState hardware_cursor();
void set_hardware_cursor(uint8_t row, uint8_t column);
void tell_video_service();

// Pulls the stored cursor inside the window.
inline void clamp_cursor() {
  const int last_column = window_width() - 1;
  const int last_row = window_height() - 1;
  if (phys_column > last_column) phys_column = static_cast<uint8_t>(last_column);
  if (phys_row > last_row) phys_row = static_cast<uint8_t>(last_row);
}

// Only while tracking: take the cursor from the hardware, or put it there.
// While updates are held both go to the held cursor instead. These run
// around every write and movement, so they are inline.
inline void cursor_from_hardware() {
  if (phys_tracking != 1) return;
  uint8_t row;
  uint8_t column;
  if (held.on && held.cursor_written) {
    row = held.row;
    column = held.column;
  } else {
    const host::CursorState cursor = hardware_cursor();
    row = cursor.row;
    column = cursor.column;
  }
  // Wraps like the 8-bit registers did; the clamp that follows pulls a
  // cursor left of or above the window to its last column or row.
  phys_row = static_cast<uint8_t>(row - phys_wintop);
  phys_column = static_cast<uint8_t>(column - phys_winleft);
}

inline void cursor_to_hardware() {
  if (phys_tracking != 1) return;
  const auto row = static_cast<uint8_t>(phys_wintop + phys_row);
  const auto column = static_cast<uint8_t>(phys_winleft + phys_column);
  if (held.on) {
    held.row = row;
    held.column = column;
    held.cursor_written = true;
    return;
  }
  set_hardware_cursor(row, column);
}

// Tells the video service that cells changed, or notes it for the release
// while updates are held.
inline void cells_touched() {
  if (held.on) {
    held.touched = true;
    return;
  }
  tell_video_service();
}

// Writes a held cursor and notice out now; updates stay held.
void flush_held_updates();

// Draws `length` bytes from the stored cursor with the write rules and
// stores the cursor where the text ends. The cursor must be inside the
// window. Neither reads nor moves the hardware cursor, nor tells the video
// service; the public operations around it do that once.
void draw(const uint8_t* text, size_t length);
// The scroll without telling the video service.
void scroll_window_up();
// Blanks `cells` cells from `cell` on in `attribute`.
void fill_blanks(uint8_t* cell, int cells, uint8_t attribute);

// Asserts that a 1-based, window-relative rectangle lies within the window.
void check_rectangle(int left, int top, int right, int bottom);

// Memory for saved areas and moves: null when there is none. Tests replace
// allocate_cells to make allocation fail.
extern uint8_t* (*allocate_cells)(size_t bytes);
uint8_t* allocate_cells_default(size_t bytes);
void release_cells(uint8_t* cells);

}  // namespace kestrix::scrn
