// The built-in status-line drawer: page 0 (who is on, the connection, time
// left, the caller's terminal and requests), page 7 (the sysop's keys), the
// refresh of page 0's changing items, and the start-up that sets the sysop
// keys. It draws only on the local screen, in black on grey, with blinking
// white for what needs the sysop's eye; the caller never sees it.
//
// Page 0 is its two template rows with the items of one table over them;
// drawing and refreshing both go by it. Positions are column, row on the
// whole screen (the caller of the drawer sets the window to it). Formatted
// items go through a bounded buffer cut at the screen's width, so a long
// name from a drop file or an application's own format cannot run past
// the row.
#include <cstdarg>
#include <cstdio>
#include <cstring>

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

// Formatted items go through a buffer cut at the screen's width.
constexpr size_t kItemSize = kestrix::kScreenColumns + 1;
using ItemText = bool (*)(char (&text)[kItemSize]);

bool format_into(char (&text)[kItemSize], const char* format, ...) __attribute__((format(printf, 2, 3)));
bool format_into(char (&text)[kItemSize], const char* format, ...) {
  if (format == nullptr) return false;
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return true;
}

bool copy_into(char (&text)[kItemSize], const char* shown) {
  return shown != nullptr && format_into(text, "%s", shown);
}

// One item of page 0 over its two template rows. The refresh redraws the
// items that change while the page stands, each over `width` cells (its
// text, then blanks), so that it clears what the last refresh drew; width
// 0 writes the text as it is.
struct StatusItem {
  uint8_t column;
  uint8_t row;
  ItemText text;  // false: nothing shown now
  uint8_t attribute;
  bool refreshed;
  uint8_t width;
};

using kestrix::kStatusFirstRow;
using kestrix::kStatusLastRow;

constexpr StatusItem kPage0Items[] = {
    {1, kStatusFirstRow,
     [](char (&t)[kItemSize]) {
       const kx_control_record& c = kx_control;
       return format_into(t, c.status_caller_format, c.caller_name, c.caller_city, static_cast<unsigned>(c.baud));
     },
     kStatusAttribute, false, 0},
    {77, kStatusFirstRow,
     [](char (&t)[kItemSize]) {
       if (kx_control.node_number > kHighestShownNode) return copy_into(t, "?]");
       return format_into(t, "%d]", static_cast<int>(kx_control.node_number));
     },
     kStatusAttribute, false, 0},
    {11, kStatusLastRow,
     [](char (&t)[kItemSize]) { return format_into(t, "%u", static_cast<unsigned>(kx_control.caller_security)); },
     kStatusAttribute, false, 0},
    {24, kStatusLastRow,
     [](char (&t)[kItemSize]) {
       return format_into(t, kx_control.time_left_format, static_cast<int>(kx_control.caller_minutes_left));
     },
     kStatusAttribute, true, 0},
    {35, kStatusLastRow,
     [](char (&t)[kItemSize]) { return kx_control.sysop_next && copy_into(t, kx_control.sysop_next_text); },
     kStatusAttribute, true, 5},
    {40, kStatusLastRow, [](char (&t)[kItemSize]) { return kx_control.caller_ansi && copy_into(t, "[ANSI]"); },
     kStatusAttribute, true, 7},
    {47, kStatusLastRow, [](char (&t)[kItemSize]) { return kx_control.caller_avatar && copy_into(t, "[AVT]"); },
     kStatusAttribute, true, 6},
    {57, kStatusLastRow,
     [](char (&t)[kItemSize]) { return kx_control.caller_wants_chat && copy_into(t, kx_control.want_chat_text); },
     kAlertAttribute, true, 11},
    {58, kStatusFirstRow,
     [](char (&t)[kItemSize]) { return !kx_control.caller_keyboard_on && copy_into(t, kx_control.keyboard_off_text); },
     kAlertAttribute, true, 10},
};

void put_at(uint8_t column, uint8_t row, const char* text) {
  if (text == nullptr) return;
  phys_move_cursor(column, row);
  phys_write_string(text);
}

// Returns the cells written.
size_t put_item(const StatusItem& item, const char* text) {
  phys_set_attribute(item.attribute);
  put_at(item.column, item.row, text);
  phys_set_attribute(kStatusAttribute);
  return std::strlen(text);
}

// The last cell of the screen goes in directly: writing it would move the
// cursor past the end of the screen.
void blank_last_cell() {
  static constexpr uint8_t kCell[2] = {' ', kStatusAttribute};
  phys_put_area(kestrix::kScreenColumns, kStatusLastRow, kestrix::kScreenColumns, kStatusLastRow, kCell);
}

void draw_page0() {
  put_at(1, kStatusFirstRow, kx_control.status_line_1);
  put_at(1, kStatusLastRow, kx_control.status_line_2);
  blank_last_cell();
  for (const StatusItem& item : kPage0Items) {
    char text[kItemSize];
    if (item.text(text)) put_item(item, text);
  }
}

void refresh_page0() {
  static constexpr char kBlanks[kItemSize] =
      "                                                                                ";
  for (const StatusItem& item : kPage0Items) {
    if (!item.refreshed) continue;
    char text[kItemSize];
    if (!item.text(text)) text[0] = '\0';
    const size_t written = put_item(item, text);
    if (written < item.width) phys_write_string(kBlanks + (sizeof kBlanks - 1) - (item.width - written));
  }
}

void draw_help_page() {
  blank_last_cell();
  put_at(1, kStatusFirstRow, kx_control.help_line_1);
  put_at(1, kStatusLastRow, kx_control.help_line_2);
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
