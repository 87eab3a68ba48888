// Text on the local screen: the drawing core with its control characters,
// formatted text, scrolling, clearing and erasing.

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "door/base/base.h"
#include "door/base/upward.h"
#include "door/scrn/screen_internal.h"
#include "door/util/kx_assert.h"
#include "host/console.h"
#include "host/host.h"
#include "host/video.h"

namespace kestrix::scrn {

bool beeps_muted = false;

namespace {

constexpr int kFormattedLimit = 80;

// Leaves the last row of the window: scroll when allowed, else stay on it.
// Returns the row the cursor is on afterwards.
int next_row(int row, int last_row) {
  if (row < last_row) return row + 1;
  // A one-row window scrolls too: its text goes and the row is blank.
  if (phys_scrolling == 1) scroll_window_up();
  return row;
}

constexpr uint32_t kMovementMask =
    1u << kBell | 1u << kBackspace | 1u << kLineFeed | 1u << kCarriageReturn;

bool moves_cursor(uint8_t ch) { return ch <= kCarriageReturn && ((kMovementMask >> ch) & 1u) != 0; }

}  // namespace

void fill_blanks(uint8_t* cell, int cells, uint8_t attribute) {
  // Whole cells at a time, which the compiler turns into wide stores.
  const uint8_t pair[kCellBytes] = {kBlank, attribute};
  for (int i = 0; i < cells; ++i) std::memcpy(cell + i * kCellBytes, pair, kCellBytes);
}

void scroll_window_up() {
  const int width = window_width();
  const int height = window_height();
  uint8_t* first = window_cell(0, 0);
  if (width == kColumns) {
    // A full-width window's rows are one run of memory.
    std::memmove(first, first + kRowBytes, static_cast<size_t>((height - 1) * kRowBytes));
  } else {
    for (int row = 0; row + 1 < height; ++row) {
      uint8_t* target = first + row * kRowBytes;
      std::memcpy(target, target + kRowBytes, static_cast<size_t>(width * kCellBytes));
    }
  }
  fill_blanks(first + (height - 1) * kRowBytes, width, phys_attribute);
}

namespace {

// The drawing core, up to the first byte `stop` says ends the text; returns
// that byte's place.
template <typename Stop>
const uint8_t* draw_until(const uint8_t* text, Stop stop) {
  const int last_column = window_width() - 1;
  const int last_row = window_height() - 1;
  const uint8_t attribute = phys_attribute;
  int column = phys_column;
  int row = phys_row;
  uint8_t* cell = window_cell(column, row);

  for (; !stop(text); ++text) {
    const uint8_t ch = *text;
    if (!moves_cursor(ch)) {
      // The usual byte, tested first: a glyph in the next cell.
      cell[0] = ch;
      cell[1] = attribute;
      cell += kCellBytes;
      if (++column > last_column) {
        column = 0;
        row = next_row(row, last_row);
        cell = window_cell(0, row);
      }
      continue;
    }
    switch (ch) {
      case kBell:
        if (!beeps_muted) host::console().beep();
        break;
      case kBackspace:
        if (column > 0) {
          --column;
          cell -= kCellBytes;
        }
        break;
      case kLineFeed:
        row = next_row(row, last_row);
        cell = window_cell(column, row);
        break;
      case kCarriageReturn:
        cell -= column * kCellBytes;
        column = 0;
        break;
      default:
        break;
    }
  }
  phys_column = static_cast<uint8_t>(column);
  phys_row = static_cast<uint8_t>(row);
  return text;
}

}  // namespace

void draw(const uint8_t* text, size_t length) {
  const uint8_t* end = text + length;
  draw_until(text, [end](const uint8_t* p) { return p == end; });
}

const uint8_t* write_while(const uint8_t* text, const bool (&drawn)[256]) {
  KX_ASSERT("scrn", text != nullptr && !drawn[0]);
  kestrix::catch_up_screen();
  cursor_from_hardware();
  clamp_cursor();
  const uint8_t* stop = draw_until(text, [&drawn](const uint8_t* p) { return !drawn[*p]; });
  cursor_to_hardware();
  cells_touched();
  return stop;
}

void write_text(const uint8_t* text, size_t length) {
  KX_ASSERT("scrn", text != nullptr || length == 0);
  kestrix::catch_up_screen();
  cursor_from_hardware();
  clamp_cursor();
  draw(text, length);
  cursor_to_hardware();
  cells_touched();
}

}  // namespace kestrix::scrn

using namespace kestrix::scrn;

void phys_write_char(uint8_t ch) {
  kestrix::catch_up_screen();
  cursor_from_hardware();
  clamp_cursor();
  draw(&ch, 1);
  cursor_to_hardware();
  cells_touched();
}

void phys_write_string(const char* text) {
  KX_ASSERT("scrn", text != nullptr);
  write_text(reinterpret_cast<const uint8_t*>(text), std::strlen(text));
}

void phys_print_formatted(const char* format, ...) {
  KX_ASSERT("scrn", format != nullptr);
  char text[kFormattedLimit + 1];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  KX_ASSERT("scrn", length >= 0 && length <= kFormattedLimit);
  phys_write_string(text);
}

void phys_scroll_up() {
  kestrix::catch_up_screen();
  scroll_window_up();
  cells_touched();
}

void phys_clear_window() {
  kestrix::catch_up_screen();
  const int width = window_width();
  for (int row = 0; row < window_height(); ++row) {
    fill_blanks(window_cell(0, row), width, phys_attribute);
  }
  phys_column = 0;
  phys_row = 0;
  cursor_to_hardware();
  cells_touched();
}

void phys_erase_eol() {
  // The stored cursor counts here, not the hardware's. It is inside the
  // window unless someone stored a bad one, and then we draw nothing outside.
  kestrix::catch_up_screen();
  const int width = window_width();
  const int row = phys_row < window_height() ? phys_row : window_height() - 1;
  if (phys_column < width) fill_blanks(window_cell(phys_column, row), width - phys_column, phys_attribute);
  cells_touched();
}
