// What the local screen's files share among themselves: the page geometry,
// cursor synchronisation with the hardware, the drawing core and the memory
// for saved areas. Not for use outside door/scrn (tests excepted).
#pragma once

#include <cstddef>
#include <cstdint>

#include "door/scrn/scrn.h"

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

// Pulls the stored cursor inside the window.
void clamp_cursor();
// Only while tracking: take the cursor from the hardware, or put it there.
void cursor_from_hardware();
void cursor_to_hardware();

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
