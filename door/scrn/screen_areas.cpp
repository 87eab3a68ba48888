// Saved rectangles of the local screen: copy cells out, back in, and move
// them. A buffer holds the rectangle row by row, 2 bytes a cell.

#include <cstring>
#include <new>

#include "door/base/upward.h"
#include "door/scrn/screen_internal.h"
#include "door/util/kx_assert.h"
#include "host/host.h"
#include "host/video.h"

namespace kestrix::scrn {

uint8_t* allocate_cells_default(size_t bytes) { return new (std::nothrow) uint8_t[bytes]; }

uint8_t* (*allocate_cells)(size_t bytes) = allocate_cells_default;

void release_cells(uint8_t* cells) { delete[] cells; }

void check_rectangle(int left, int top, int right, int bottom) {
  KX_ASSERT("scrn", left >= 1 && left <= right && right <= window_width());
  KX_ASSERT("scrn", top >= 1 && top <= bottom && bottom <= window_height());
  KX_ASSERT("scrn", (right - left + 1) * (bottom - top + 1) <= kMaxCells);
}

namespace {

// Copies the rectangle between the window and a buffer, one row at a time.
template <typename CopyRow>
void for_each_row(int left, int top, int right, int bottom, CopyRow copy_row) {
  check_rectangle(left, top, right, bottom);
  const size_t row_bytes = static_cast<size_t>(right - left + 1) * kCellBytes;
  for (int row = top - 1; row < bottom; ++row) {
    copy_row(window_cell(left - 1, row), row_bytes);
  }
}

}  // namespace
}  // namespace kestrix::scrn

using namespace kestrix::scrn;

int phys_get_area(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, void* buffer) {
  KX_ASSERT("scrn", buffer != nullptr);
  kestrix::catch_up_screen();
  auto* out = static_cast<uint8_t*>(buffer);
  for_each_row(left, top, right, bottom, [&out](const uint8_t* cells, size_t bytes) {
    std::memcpy(out, cells, bytes);
    out += bytes;
  });
  return 1;
}

int phys_put_area(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, const void* buffer) {
  KX_ASSERT("scrn", buffer != nullptr);
  kestrix::catch_up_screen();
  const auto* in = static_cast<const uint8_t*>(buffer);
  for_each_row(left, top, right, bottom, [&in](uint8_t* cells, size_t bytes) {
    std::memcpy(cells, in, bytes);
    in += bytes;
  });
  cells_touched();
  return 1;
}

int phys_move_area(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t column,
                   uint8_t row) {
  kestrix::catch_up_screen();
  check_rectangle(left, top, right, bottom);
  const int to_right = column + (right - left);
  const int to_bottom = row + (bottom - top);
  check_rectangle(column, row, to_right, to_bottom);

  // Through a separate copy, so that overlapping moves are safe either way.
  const size_t bytes = static_cast<size_t>((right - left + 1) * (bottom - top + 1) * kCellBytes);
  uint8_t* copy = allocate_cells(bytes);
  if (copy == nullptr) return 0;
  phys_get_area(left, top, right, bottom, copy);
  phys_put_area(column, row, static_cast<uint8_t>(to_right), static_cast<uint8_t>(to_bottom), copy);
  release_cells(copy);
  return 1;
}
