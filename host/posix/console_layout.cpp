/*
 * Works out, from numbers alone, where the rows and columns of the page land on a terminal.
 * layout_console() turns the terminal size, the cursor row and the previous scroll position into a
 * record, and place() maps single page cells through that record. Nothing is remembered between
 * calls, so the view holds still only if the caller hands back the first row of the last layout.
 */
#include "host/posix/console_layout.h"

#include <algorithm>
#include <cstdio>

namespace host {
namespace {

constexpr int kStatusRows = 2;
constexpr int kUserRows = ConsoleLayout::kPageRows - kStatusRows;

bool in_band(const ViewBand& band, int page_row) {
  return page_row >= band.first_page_row && page_row < band.first_page_row + band.rows;
}

// The first user row to show: the previous one, moved just enough to keep
// the cursor in view when it is on a user row.
int view_top(int visible, int cursor_row, int previous_top) {
  // The clamp also pulls in a position left over from a terminal of another height. On 24 rows, 22
  // of the 23 user rows fit, so top is 0 or 1; a cursor on row 22 then gives 22 - 22 + 1 = 1.
  int top = std::clamp(previous_top, 0, kUserRows - visible);
  // A hidden cursor comes in as -1 and, like one on the status rows, leaves the view where it was.
  if (visible <= 0 || cursor_row < 0 || cursor_row >= kUserRows) return top;
  if (cursor_row < top) top = cursor_row;
  if (cursor_row >= top + visible) top = cursor_row - visible + 1;
  return top;
}

}  // namespace

bool ConsoleLayout::place(int page_row, int page_column, int* row, int* column) const {
  if (page_column < 0 || page_column >= columns) return false;
  // A band with no rows matches nothing, so an empty status band needs no test of its own.
  const ViewBand* band = in_band(user, page_row) ? &user : in_band(status, page_row) ? &status : nullptr;
  if (!band) return false;
  *row = band->terminal_row + page_row - band->first_page_row;
  *column = terminal_column + page_column;
  return true;
}

ConsoleLayout layout_console(int rows, int columns, int cursor_row, int previous_top) {
  ConsoleLayout layout;
  if (rows <= 0 || columns <= 0) return layout;
  layout.terminal_rows = rows;
  layout.terminal_columns = columns;
  layout.columns = std::min(columns, ConsoleLayout::kPageColumns);
  layout.terminal_column = std::max(0, (columns - ConsoleLayout::kPageColumns) / 2);

  const bool small = rows < ConsoleLayout::kFullRows || columns < ConsoleLayout::kPageColumns;
  if (small) layout.note_row = rows - 1;
  const int available = small ? rows - 1 : rows;

  if (available >= ConsoleLayout::kPageRows) {
    layout.user = {0, ConsoleLayout::kPageRows, (available - ConsoleLayout::kPageRows) / 2};
    return layout;
  }
  // On two terminal rows the note takes one and a single status row is left, page row 24; on one
  // row both bands are empty.
  const int status_rows = std::min(kStatusRows, available);
  layout.status = {ConsoleLayout::kPageRows - status_rows, status_rows, available - status_rows};
  const int visible = available - status_rows;
  layout.user = {view_top(visible, cursor_row, previous_top), visible, 0};
  return layout;
}

std::string small_terminal_note(int rows, int columns) {
  char text[128];
  std::snprintf(text, sizeof text, "Terminal %dx%d is smaller than 80x24: part of the door's screen is hidden", columns,
                rows);
  std::string note = text;
  // The sign test comes first because a negative width cast to size_t would be huge.
  if (columns >= 0 && note.size() > static_cast<size_t>(columns)) note.resize(static_cast<size_t>(columns));
  return note;
}

}  // namespace host
