// The built-in status-line drawer: page 0 (who is on, the connection, time
// left, the caller's terminal and requests), page 7 (the sysop's keys), the
// refresh of page 0's changing items, and the start-up that sets the sysop
// keys. It draws only on the local screen, in black on grey, with blinking
// white for what needs the sysop's eye; the caller never sees it.
//
// Positions are column, row on the whole screen (the caller of the drawer
// sets the window to it). Formatted items go through a bounded buffer cut
// at the screen's width, so a long name from a drop file or an
// application's own format cannot run past the row.
#include <cstdarg>
#include <cstdio>

#include "door/base/base.h"
#include "door/base/defaults.h"
#include "door/kernel/status.h"
#include "door/scrn/scrn.h"
#include "kestrix/control.h"

namespace {

constexpr uint8_t kStatusAttribute = 0x70;  // black on grey
constexpr uint8_t kAlertAttribute = 0xF0;   // blinking black on bright grey
constexpr uint16_t kHighestShownNode = 999;
constexpr uint8_t kNoPagingPage = 0xFF;

void put_at(uint8_t column, uint8_t row, const char* text) {
  if (text == nullptr) return;
  phys_move_cursor(column, row);
  phys_write_string(text);
}

void put_formatted_at(uint8_t column, uint8_t row, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void put_formatted_at(uint8_t column, uint8_t row, const char* format, ...) {
  if (format == nullptr) return;
  char text[81];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  put_at(column, row, text);
}

void put_in(uint8_t attribute, uint8_t column, uint8_t row, const char* text) {
  phys_set_attribute(attribute);
  put_at(column, row, text);
  phys_set_attribute(kStatusAttribute);
}

// The last cell of the screen goes in directly: writing it would move the
// cursor past the end of the screen.
void blank_last_cell() {
  static constexpr uint8_t kCell[2] = {' ', kStatusAttribute};
  phys_put_area(80, 25, 80, 25, kCell);
}

void draw_page0() {
  const kx_control_record& c = kx_control;
  put_at(1, 24, c.status_line_1);
  put_formatted_at(1, 24, c.status_caller_format, c.caller_name, c.caller_city,
                   static_cast<unsigned>(c.baud));
  if (c.node_number <= kHighestShownNode) {
    put_formatted_at(77, 24, "%d]", static_cast<int>(c.node_number));
  } else {
    put_at(77, 24, "?]");
  }
  put_at(1, 25, c.status_line_2);
  blank_last_cell();
  put_formatted_at(11, 25, "%u", static_cast<unsigned>(c.caller_security));
  put_formatted_at(24, 25, c.time_left_format, static_cast<int>(c.caller_minutes_left));
  if (c.caller_ansi) put_at(40, 25, "[ANSI]");
  if (c.caller_avatar) put_at(47, 25, "[AVT]");
  if (c.sysop_next) put_at(35, 25, c.sysop_next_text);
  if (c.caller_wants_chat) put_in(kAlertAttribute, 57, 25, c.want_chat_text);
  if (!c.caller_keyboard_on) put_in(kAlertAttribute, 58, 24, c.keyboard_off_text);
}

void refresh_page0() {
  const kx_control_record& c = kx_control;
  put_formatted_at(24, 25, c.time_left_format, static_cast<int>(c.caller_minutes_left));
  // The three flags sit side by side from column 35, each as wide as its
  // text, so that one clears what the last refresh drew.
  put_at(35, 25, c.sysop_next ? c.sysop_next_text : "     ");
  phys_write_string(c.caller_ansi ? "[ANSI] " : "       ");
  phys_write_string(c.caller_avatar ? "[AVT] " : "      ");
  if (c.caller_keyboard_on) {
    put_at(58, 24, "          ");
  } else {
    put_in(kAlertAttribute, 58, 24, c.keyboard_off_text);
  }
  if (c.caller_wants_chat) {
    put_in(kAlertAttribute, 57, 25, c.want_chat_text);
  } else {
    put_at(57, 25, "           ");
  }
}

void draw_help_page() {
  blank_last_cell();
  put_at(1, 24, kx_control.help_line_1);
  put_at(1, 25, kx_control.help_line_2);
}

}  // namespace

namespace kestrix {

// Only the drawing codes touch the attribute: code 21 comes straight from
// the key loop, without the screen state saved around it.
void builtin_status_drawer(uint8_t request) {
  switch (request) {
    case kestrix::kDrawPage0:
      phys_set_attribute(kStatusAttribute);
      draw_page0();
      break;
    case kestrix::kDrawHelpPage:
      phys_set_attribute(kStatusAttribute);
      draw_help_page();
      break;
    case kestrix::kRefreshPage0:
      phys_set_attribute(kStatusAttribute);
      refresh_page0();
      break;
    case kestrix::kDrawerStart:
      set_default_sysop_keys();
      kx_control.paging_status_page = kNoPagingPage;
      break;
    default:  // pages 1-6, their refreshes and the application's keys: nothing
      break;
  }
}

}  // namespace kestrix
