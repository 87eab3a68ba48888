// The local screen's state, its set-up, the window and the cursor.

#include <array>

#include "door/base/upward.h"
#include "door/plat/plat.h"
#include "door/scrn/screen_internal.h"
#include "door/util/kx_assert.h"
#include "host/host.h"
#include "host/multitasker.h"
#include "host/video.h"

uint8_t* phys_buffer = nullptr;
uint8_t phys_page = 0;
uint8_t phys_winleft = 0;
uint8_t phys_wintop = 0;
uint8_t phys_winright = kestrix::scrn::kColumns - 1;
uint8_t phys_winbottom = kestrix::scrn::kRows - 1;
uint8_t phys_column = 0;
uint8_t phys_row = 0;
uint8_t phys_attribute = 7;
uint8_t phys_scrolling = 1;
uint8_t phys_tracking = 0;

namespace kestrix::scrn {
namespace {

// DESQview's answer in BX when it gives the window's own video buffer.
constexpr uint16_t kDesqviewBufferAnswer = 0x1950;
// Where the hardware cursor goes while hidden: one past the last row and
// column, off the visible screen.
constexpr uint8_t kHiddenRow = 25;
constexpr uint8_t kHiddenColumn = 80;
constexpr uint8_t kShapeLineMask = 0x1F;

// What set-up does with the mode it finds (low 7 bits of the mode number).
// A mode that is set is cleared by the BIOS; one that is kept we clear.
struct ModeChoice {
  uint8_t found;
  uint16_t segment;
  uint8_t set_to;  // 0: keep the mode
};
constexpr std::array<ModeChoice, 4> kModeChoices{{
    {0x02, host::kColourSegment, 0},
    {0x03, host::kColourSegment, 0},
    {0x07, host::kMonoSegment, 0},
    {0x21, host::kMonoSegment, 0x07},
}};
constexpr ModeChoice kOtherMode{0, host::kColourSegment, 0x03};

ModeChoice choose_mode(uint8_t mode) {
  for (const ModeChoice& choice : kModeChoices) {
    if (choice.found == mode) return choice;
  }
  return kOtherMode;
}

uint8_t* page_memory(uint16_t segment, uint8_t page) {
  uint8_t* memory = host::video().memory(segment);
  KX_ASSERT("scrn", memory != nullptr);
  KX_ASSERT("scrn", (page + 1) * host::kPageBytes <= host::kSegmentBytes);
  return memory + page * host::kPageBytes;
}

// Under DESQview the door draws into its window's own buffer, which
// DESQview shows; we keep the page when the segment holds no memory.
void use_desqview_buffer() {
  if (kestrix::multitasker_kind != kMultitaskerDesqview) return;
  uint16_t bx = 0;
  uint16_t dx = 0;
  host::multitasker().desqview_video_buffer(&bx, &dx);
  if (bx != kDesqviewBufferAnswer) return;
  if (uint8_t* memory = host::video().memory(dx)) phys_buffer = memory;
}

}  // namespace

Held held = {};

host::CursorState hardware_cursor() { return host::video().get_cursor(phys_page); }

void set_hardware_cursor(uint8_t row, uint8_t column) {
  host::video().set_cursor_position(phys_page, row, column);
}

void tell_video_service() { host::video().touched(); }

void flush_held_updates() {
  if (!held.on) return;
  // Setting the position tells the service of the cells as well.
  if (held.cursor_written) {
    host::video().set_cursor_position(phys_page, held.row, held.column);
  } else if (held.touched) {
    host::video().touched();
  }
  held.cursor_written = false;
  held.touched = false;
}

void hold_updates() {
  KX_ASSERT("scrn", !held.on);
  kestrix::catch_up_screen();
  held = {};
  held.on = true;
}

void release_updates() {
  flush_held_updates();
  held.on = false;
}

}  // namespace kestrix::scrn

using namespace kestrix::scrn;

void phys_setup() {
  host::Video& video = host::video();
  const ModeChoice choice = choose_mode(video.get_mode().mode & 0x7F);
  if (choice.set_to != 0) video.set_mode(choice.set_to);

  phys_page = video.get_mode().page;
  phys_buffer = page_memory(choice.segment, phys_page);
  use_desqview_buffer();

  phys_winleft = 0;
  phys_wintop = 0;
  phys_winright = kColumns - 1;
  phys_winbottom = kRows - 1;
  phys_column = 0;
  phys_row = 0;
  phys_attribute = 7;
  phys_scrolling = 1;
  // The BIOS has already blanked the screen after a mode change.
  if (choice.set_to == 0) phys_clear_window();

  phys_tracking = 0;
  phys_show_cursor(1);
  video.set_catch_up([] { kestrix::catch_up_screen(); });  // the readers come in the same way
}

void phys_set_window(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
  KX_ASSERT("scrn", left >= 1 && left <= right && right <= kColumns);
  KX_ASSERT("scrn", top >= 1 && top <= bottom && bottom <= kRows);
  kestrix::catch_up_screen();
  phys_winleft = left - 1;
  phys_wintop = top - 1;
  phys_winright = right - 1;
  phys_winbottom = bottom - 1;
  clamp_cursor();
  cursor_to_hardware();
}

void phys_move_cursor(uint8_t column, uint8_t row) {
  kestrix::catch_up_screen();
  phys_column = column == 0 ? 0 : column - 1;
  phys_row = row == 0 ? 0 : row - 1;
  clamp_cursor();
  cursor_to_hardware();
}

void phys_set_attribute(uint8_t attribute) {
  kestrix::catch_up_screen();
  phys_attribute = attribute;
}

void phys_set_scrolling(uint8_t flag) {
  kestrix::catch_up_screen();
  phys_scrolling = flag;
}

void phys_show_cursor(uint8_t flag) {
  kestrix::catch_up_screen();
  const uint8_t show = flag != 0 ? 1 : 0;
  if (show == phys_tracking) return;
  // The shape and the hidden position go to the hardware at once.
  flush_held_updates();
  phys_tracking = show;

  host::Video& video = host::video();
  const host::CursorState shape = video.get_cursor(phys_page);
  uint8_t start_line = shape.start_line & kShapeLineMask;
  if (!show) start_line |= host::kCursorHiddenBit;
  video.set_cursor_shape(start_line, shape.end_line);

  if (show) {
    cursor_to_hardware();
  } else {
    video.set_cursor_position(phys_page, kHiddenRow, kHiddenColumn);
  }
}

void phys_get_info(phys_text_info* info) {
  KX_ASSERT("scrn", info != nullptr);
  kestrix::catch_up_screen();
  info->winleft = phys_winleft + 1;
  info->wintop = phys_wintop + 1;
  info->winright = phys_winright + 1;
  info->winbottom = phys_winbottom + 1;
  info->attribute = phys_attribute;
  info->column = phys_column + 1;
  info->row = phys_row + 1;
}
