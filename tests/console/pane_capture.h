// Pane capture: a tmux capture with escapes (capture-pane -e -p) turned
// back into cells, each with its character and the attributes tmux says it
// has. tmux writes only the changes from one cell to the next, in its own
// order, so the tests compare cells, never escape sequences.
#pragma once

#include <string>
#include <vector>

namespace console_test {

struct PaneCell {
  char32_t ch = U' ';
  int foreground = -1;  // ANSI colour 0-15, or -1 for the default
  int background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool line_drawing = false;  // drawn in the terminal's line-drawing set
};

using PaneRows = std::vector<std::vector<PaneCell>>;

PaneRows parse_capture(const std::string& capture);

// The cell at row, column; a default blank beyond what tmux wrote.
PaneCell cell_at(const PaneRows& rows, int row, int column);

// The characters of `length` cells from row, column, as UTF-8.
std::string text_at(const PaneRows& rows, int row, int column, int length);

// Number of code points in a UTF-8 text.
int utf8_length(const std::string& text);

}  // namespace console_test
