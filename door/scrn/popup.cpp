// Pop-up boxes on the local screen: save a rectangle, draw a framed box with
// a centred title over it, and put the rectangle back later.
//
// The frame uses code page 437's double vertical, single horizontal lines.

#include <cstring>

#include "door/base/upward.h"
#include "door/scrn/screen_internal.h"
#include "door/util/kx_assert.h"
#include "host/host.h"
#include "host/video.h"

namespace kestrix::scrn {
namespace {

constexpr uint8_t kTopLeft = 0xD6;
constexpr uint8_t kTopRight = 0xB7;
constexpr uint8_t kBottomLeft = 0xD3;
constexpr uint8_t kBottomRight = 0xBD;
constexpr uint8_t kVertical = 0xBA;
constexpr uint8_t kHorizontal = 0xC4;

// One line of a box: an end, `inner` fills and another end. A box is at
// most 80 wide, so a line fits.
uint8_t line[kColumns];

void draw_line(uint8_t first, uint8_t fill, int inner, uint8_t last) {
  int length = 0;
  if (first != 0) line[length++] = first;
  std::memset(line + length, fill, static_cast<size_t>(inner));
  length += inner;
  if (last != 0) line[length++] = last;
  draw(line, static_cast<size_t>(length));
}

void move_to(int column, int row) {
  phys_column = static_cast<uint8_t>(column - 1);
  phys_row = static_cast<uint8_t>(row - 1);
}

void check_popup(int left, int top, int right, int bottom) {
  KX_ASSERT("scrn", right - left + 1 <= kColumns);
  check_rectangle(left, top, right, bottom);
}

}  // namespace
}  // namespace kestrix::scrn

using namespace kestrix::scrn;

void* phys_open_popup(int16_t left, int16_t top, int16_t right, int16_t bottom,
                      uint8_t frame_attribute, const char* title, uint8_t title_attribute) {
  kestrix::catch_up_screen();
  check_popup(left, top, right, bottom);
  const int inner = right - left - 1;
  const int title_length = title == nullptr ? 0 : static_cast<int>(std::strlen(title));
  KX_ASSERT("scrn", title_length <= inner);

  const int width = right - left + 1;
  const int height = bottom - top + 1;
  uint8_t* saved = allocate_cells(static_cast<size_t>(width * height * kCellBytes));
  if (saved == nullptr) return nullptr;
  phys_get_area(static_cast<uint8_t>(left), static_cast<uint8_t>(top),
                static_cast<uint8_t>(right), static_cast<uint8_t>(bottom), saved);

  const int left_run = (inner - title_length) / 2;
  const int right_run = inner - title_length - left_run;

  // A box that reaches the window's last cell must not scroll itself away
  // when its last corner is drawn, so the frame is drawn without scrolling.
  const uint8_t scrolling = phys_scrolling;
  phys_scrolling = 0;

  move_to(left, top);
  phys_attribute = frame_attribute;
  draw_line(kTopLeft, kHorizontal, left_run, 0);
  phys_attribute = title_attribute;
  draw(reinterpret_cast<const uint8_t*>(title == nullptr ? "" : title), static_cast<size_t>(title_length));
  phys_attribute = frame_attribute;
  draw_line(0, kHorizontal, right_run, kTopRight);

  for (int row = top + 1; row < bottom; ++row) {
    move_to(left, row);
    draw_line(kVertical, kBlank, inner, kVertical);
  }

  move_to(left, bottom);
  draw_line(kBottomLeft, kHorizontal, inner, kBottomRight);

  phys_scrolling = scrolling;
  cursor_to_hardware();
  cells_touched();
  return saved;
}

void phys_close_popup(int16_t left, int16_t top, int16_t right, int16_t bottom, void* handle) {
  KX_ASSERT("scrn", handle != nullptr);
  kestrix::catch_up_screen();
  check_popup(left, top, right, bottom);
  phys_put_area(static_cast<uint8_t>(left), static_cast<uint8_t>(top), static_cast<uint8_t>(right),
                static_cast<uint8_t>(bottom), handle);
  release_cells(static_cast<uint8_t*>(handle));
}
