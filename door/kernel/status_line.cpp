// Switching the status line's pages.
//
// While a page (0-7) is shown, the status rows (status.h) belong to the
// status line and the door's window ends above them; with page 8 there is
// no status line and the door has all rows. Coming back from page 8, the
// door's text is moved up first when its cursor sat on a status row, so
// that the cursor row stays visible as the door's last row. The drawer draws the page itself; this file
// only prepares the screen for it and puts the door's attribute and cursor
// back.
#include "door/base/base.h"
#include "door/base/upward.h"
#include "door/kernel/status.h"
#include "door/scrn/scrn.h"
#include "kestrix/control.h"

namespace kestrix {
uint8_t status_page_now = 8;
}  // namespace kestrix

namespace {

constexpr int8_t kLastPage = 8;
constexpr uint8_t kBlankAttribute = 7;
using kestrix::kDoorLastRow;
using kestrix::kScreenColumns;
using kestrix::kScreenRows;
using kestrix::kStatusFirstRow;
using kestrix::kStatusLastRow;
using kestrix::saved_screen_state;

void make_room_for_status_line() {
  if (saved_screen_state.row <= kDoorLastRow) return;
  const uint8_t d = static_cast<uint8_t>(saved_screen_state.row - kDoorLastRow);
  phys_move_area(1, static_cast<uint8_t>(1 + d), kScreenColumns, static_cast<uint8_t>(kDoorLastRow + d), 1, 1);
  saved_screen_state.row = kDoorLastRow;
}

void remove_status_line() {
  static constexpr char kBlanks80[] =
      "                                                                                ";
  static constexpr uint8_t kBlankCell[2] = {' ', kBlankAttribute};
  phys_set_attribute(kBlankAttribute);
  phys_move_cursor(1, kStatusFirstRow);
  phys_write_string(kBlanks80);
  // The last cell goes in directly: writing it would scroll the screen.
  phys_put_area(kScreenColumns, kStatusLastRow, kScreenColumns, kStatusLastRow, kBlankCell);
  phys_move_cursor(1, kStatusLastRow);
  phys_write_string(kBlanks80 + 1);
}

void draw_page(uint8_t page) {
  phys_show_cursor(0);
  phys_set_scrolling(0);
  if (kx_control.active_status_drawer) kx_control.active_status_drawer(page);
  phys_show_cursor(1);
  phys_set_scrolling(1);
  phys_set_window(1, 1, kScreenColumns, kDoorLastRow);
}

}  // namespace

using namespace kestrix;

void kx_show_status_line(int8_t requested) {
  ensure_session();
  if (!kx_control.status_line_on) return;
  const uint8_t page = static_cast<uint8_t>(requested < 0 || requested > kLastPage ? 0 : requested);
  if (!kx_control.status_redraw && page == status_page_now) return;

  kx_save_screen_state();
  phys_set_window(1, 1, kScreenColumns, kScreenRows);
  if (status_page_now == kNoStatusPage) make_room_for_status_line();

  status_page_now = page;
  kx_control.status_page_shown = page;
  if (page == kNoStatusPage) {
    remove_status_line();
  } else {
    draw_page(page);
  }

  phys_set_attribute(saved_screen_state.attribute);
  phys_move_cursor(saved_screen_state.column, saved_screen_state.row);
}
