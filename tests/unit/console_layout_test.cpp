/*
 * Checks the geometry that fits an 80x25 page onto a terminal of another size. layout_console
 * picks the page rows to show from the terminal size, the cursor's row and the previous scroll
 * position; place then maps single page cells through that result. The note for terminals that are
 * too small is checked as plain text.
 */
#include "host/posix/console_layout.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(ConsoleLayout, PlacesThePageOnEveryTerminalSize) {
  static const struct {
    const char* name;
    int rows, columns, cursor_row, previous_top;
    // A band is first page row, number of rows, first terminal row. At 43 rows the user band
    // starts at (43 - 25) / 2 = 9. At 20x60 the note takes row 19 and the status rows 17 and 18,
    // which leaves 17 user rows; a cursor on row 22 then makes 22 - 17 + 1 = 6 the top row.
    ViewBand user, status;
    // A note_row of -1 means no note.
    int columns_shown, terminal_column, note_row;
  } cases[] = {
      {"80x25 shows the page as it is", 25, 80, 12, 0, {0, 25, 0}, {}, 80, 0, -1},
      {"132x43 centres it", 43, 132, 12, 0, {0, 25, 9}, {}, 80, 26, -1},
      {"odd spare rows go below", 26, 81, 0, 0, {0, 25, 0}, {}, 80, 0, -1},
      {"80x24 keeps the status rows, top row shown", 24, 80, 0, 0, {0, 22, 0}, {23, 2, 22}, 80, 0, -1},
      {"80x24 scrolls to the cursor's row", 24, 80, 22, 0, {1, 22, 0}, {23, 2, 22}, 80, 0, -1},
      {"80x24 stays scrolled while the cursor is in view", 24, 80, 10, 1, {1, 22, 0}, {23, 2, 22}, 80, 0, -1},
      {"80x24 scrolls back for the top row", 24, 80, 0, 1, {0, 22, 0}, {23, 2, 22}, 80, 0, -1},
      {"a cursor on the status rows moves no view", 24, 80, 24, 1, {1, 22, 0}, {23, 2, 22}, 80, 0, -1},
      {"60x20: note, status rows and 17 rows", 20, 60, 5, 0, {0, 17, 0}, {23, 2, 17}, 60, 0, 19},
      {"60x20 follows the cursor", 20, 60, 22, 0, {6, 17, 0}, {23, 2, 17}, 60, 0, 19},
      {"narrow but tall: whole page and a note", 30, 70, 12, 0, {0, 25, 2}, {}, 70, 0, 29},
      {"wide and short centres across", 10, 100, 3, 0, {0, 7, 0}, {23, 2, 7}, 80, 10, 9},
      {"three rows: note and status line", 3, 80, 3, 0, {0, 0, 0}, {23, 2, 0}, 80, 0, 2},
      {"two rows: note and the last page row", 2, 80, 3, 0, {0, 0, 0}, {24, 1, 0}, 80, 0, 1},
      {"one row: the note alone", 1, 80, 3, 0, {0, 0, 0}, {25, 0, 0}, 80, 0, 0},
  };
  for (const auto& c : cases) {
    const ConsoleLayout layout = layout_console(c.rows, c.columns, c.cursor_row, c.previous_top);
    EXPECT_EQ(layout.user, c.user) << c.name;
    EXPECT_EQ(layout.status, c.status) << c.name;
    EXPECT_EQ(layout.columns, c.columns_shown) << c.name;
    EXPECT_EQ(layout.terminal_column, c.terminal_column) << c.name;
    EXPECT_EQ(layout.note_row, c.note_row) << c.name;
  }
}

TEST(ConsoleLayout, MapsCellsInsideTheViewOnly) {
  const ConsoleLayout layout = layout_console(20, 60, 22, 0);  // user rows 6-22 shown
  static const struct {
    const char* name;
    int page_row, page_column;
    bool shown;
    int row, column;
  } cases[] = {
      {"first row of the view", 6, 0, true, 0, 0},
      {"scrolled out above", 5, 0, false, 0, 0},
      {"the cursor's row", 22, 59, true, 16, 59},
      {"right of the terminal", 22, 60, false, 0, 0},
      {"first status row", 23, 1, true, 17, 1},
      {"second status row", 24, 2, true, 18, 2},
      {"below the page", 25, 0, false, 0, 0},
  };
  for (const auto& c : cases) {
    // Start values that no shown cell has, so a place that returns true without setting them fails
    // below.
    int row = -1, column = -1;
    EXPECT_EQ(layout.place(c.page_row, c.page_column, &row, &column), c.shown) << c.name;
    if (c.shown) {
      // Page row 22 lands on 22 - 6 = 16, and status row 24 on 17 + 1 = 18.
      EXPECT_EQ(row, c.row) << c.name;
      EXPECT_EQ(column, c.column) << c.name;
    }
  }
}

TEST(ConsoleLayout, NoTerminalNoCells) {
  int row = 0, column = 0;
  EXPECT_FALSE(layout_console(0, 0, 0, 0).place(0, 0, &row, &column));
}

TEST(ConsoleLayout, NoteFitsItsTerminal) {
  EXPECT_EQ(small_terminal_note(20, 60).size(), 60u);
  EXPECT_EQ(small_terminal_note(20, 60).substr(0, 40), "Terminal 60x20 is smaller than 80x24: pa");
  // The text is cut at the terminal's width, here after 14 characters. The arguments are rows then
  // columns, but the text gives columns first.
  EXPECT_EQ(small_terminal_note(5, 14), "Terminal 14x5 ");
}

}  // namespace
}  // namespace host
