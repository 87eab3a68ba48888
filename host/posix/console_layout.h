// Console layout: where the door's 80x25 page lands on a terminal of any
// size.
//
// A terminal of 25 rows and 80 columns or more shows the whole page,
// centred, with nothing else on it. A shorter one keeps the bottom two rows
// of the page (the status line) on its last rows and shows as much of the
// rows above them as fits; that view scrolls only when the cursor would
// leave it, so at 80x24 the page's top row is hidden while the cursor is on
// the row above the status line and comes back after a clear screen. A
// terminal narrower than 80 columns shows the page's left part. Below 80x24
// the terminal's last row carries a one-line note saying so.
//
// Offers: layout_console() and small_terminal_note(), both pure, and the
// ConsoleLayout record that the painter maps cells through.
#pragma once

#include <string>

namespace host {

// Page rows [first_page_row, first_page_row + rows) on terminal rows from
// terminal_row.
struct ViewBand {
  int first_page_row = 0;
  int rows = 0;
  int terminal_row = 0;
  bool operator==(const ViewBand&) const = default;
};

struct ConsoleLayout {
  static constexpr int kPageRows = 25;
  static constexpr int kPageColumns = 80;
  // The smallest terminal that needs no note.
  static constexpr int kFullRows = 24;

  int terminal_rows = 0;
  int terminal_columns = 0;
  ViewBand user;    // the rows above the status line, or the whole page
  ViewBand status;  // the page's last two rows; empty when `user` has them
  int columns = 0;  // page columns shown, from column 0
  int terminal_column = 0;
  int note_row = -1;  // the terminal row of the note; -1 for none

  // The terminal cell of a page cell; false when it is not shown.
  bool place(int page_row, int page_column, int* row, int* column) const;
  bool operator==(const ConsoleLayout&) const = default;
};

// The layout for a terminal of `rows` x `columns` with the cursor on page
// row `cursor_row`. `previous_top` is the first page row the last layout
// showed above the status line, so the view moves only when it must.
ConsoleLayout layout_console(int rows, int columns, int cursor_row, int previous_top);

// The note shown on a terminal smaller than 80x24, cut to its width.
std::string small_terminal_note(int rows, int columns);

}  // namespace host
