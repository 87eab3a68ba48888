/*
 * Turns character and attribute bytes into curses calls for the cells that differ from the last
 * paint. start() fills lookup tables for all 256 byte values, so drawing a cell needs no
 * conversion. paint() then computes the layout, compares the page with the shadow, draws the
 * differing runs, renews the shadow and settles the cursor. start() has to run first, because
 * paint() relies on its window and tables, and the result reaches the terminal only at the
 * caller's doupdate().
 */
#include "host/posix/console_painter.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>

#include "host/cp437.h"

namespace host {
namespace {

constexpr int kRowBytes = ConsolePainter::kColumns * 2;

// The note on a small terminal: black on grey, like the status line.
constexpr uint8_t kNoteAttribute = 0x70;

bool cell_same(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1]; }

bool cursor_hidden(const CursorState& cursor) { return (cursor.start_line & kCursorHiddenBit) != 0; }

}  // namespace

void ConsolePainter::start(WINDOW* window, const ColourScheme& scheme, bool unicode) {
  window_ = window;
  unicode_ = unicode;
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<uint8_t>(byte);
    const auto glyph = static_cast<wchar_t>(cp437_display(b));
    // A glyph the C library thinks is not one column wide would shift the
    // rest of the row; draw its look-alike instead.
    wide_glyphs_[byte] = wcwidth(glyph) == 1 ? glyph : static_cast<wchar_t>(cp437_ascii(b));
    const char acs = cp437_acs(b);
    // NCURSES_ACS reads a map that curses fills when the screen is set up, so the screen must
    // exist by now. The cast through unsigned char keeps a negative char from spilling into the
    // attribute bits of the chtype.
    narrow_glyphs_[byte] = acs ? NCURSES_ACS(acs) : static_cast<chtype>(static_cast<unsigned char>(cp437_ascii(b)));
    styles_[byte] = cell_style(b, scheme);
  }
  invalidate();
}

// Resetting the layout makes the next paint() see a change, erase the window and draw the note
// again; it also puts the scroll position back to row 0. A visibility of -1 equals neither 0 nor
// 1, so curs_set() is called again too.
void ConsolePainter::invalidate() {
  valid_ = false;
  layout_ = ConsoleLayout{};
  cursor_visibility_ = -1;
}

int ConsolePainter::paint(const uint8_t* page, const CursorState& cursor) {
  const int cursor_row = cursor_hidden(cursor) ? -1 : cursor.row;
  const ConsoleLayout layout =
      layout_console(getmaxy(window_), getmaxx(window_), cursor_row, layout_.user.first_page_row);
  if (!(layout == layout_)) {
    // A new size or a moved view: everything lands somewhere else.
    layout_ = layout;
    valid_ = false;
    werase(window_);
    draw_note();
  }
  int drawn = 0;
  for (int row = 0; row < kRows; ++row) {
    int terminal_row = 0, terminal_column = 0;
    // Column 0 stands for the whole row: this fails when the row is scrolled out of view or no
    // columns are shown.
    if (!layout_.place(row, 0, &terminal_row, &terminal_column)) continue;
    const uint8_t* cells = page + row * kRowBytes;
    const uint8_t* shown = shadow_.data() + row * kRowBytes;
    const int columns = layout_.columns;
    int column = 0;
    while (column < columns) {
      if (valid_ && cell_same(cells + column * 2, shown + column * 2)) {
        ++column;
        continue;
      }
      // If only cells 3 to 5 changed, first is 3, the scan stops at 6 and one run of three cells
      // is drawn.
      const int first = column;
      while (column < columns && !(valid_ && cell_same(cells + column * 2, shown + column * 2))) ++column;
      draw_run(terminal_row, terminal_column + first, cells + first * 2, column - first);
      drawn += column - first;
    }
  }
  // Rows out of view are copied too, though they were not drawn. That holds up because a row can
  // come into view only through a changed layout, which clears valid_ and draws every shown cell.
  std::memcpy(shadow_.data(), page, kPageBytes);
  valid_ = true;
  place_cursor(cursor);
  wnoutrefresh(window_);
  return drawn;
}

void ConsolePainter::draw_note() {
  if (layout_.note_row < 0) return;
  std::string note = small_terminal_note(layout_.terminal_rows, layout_.terminal_columns);
  // Padding to the full width carries the note's background across the whole row.
  note.resize(static_cast<size_t>(layout_.terminal_columns), ' ');
  const CellStyle& style = styles_[kNoteAttribute];
  wattr_set(window_, style.attributes, style.pair, nullptr);
  mvwaddnstr(window_, layout_.note_row, 0, note.c_str(), static_cast<int>(note.size()));
  wattr_set(window_, A_NORMAL, 0, nullptr);
}

// The calls used here neither wrap nor advance the window's cursor, so a run may end in the last
// column. Each cell brings its own style, whatever the window's current attributes are.
void ConsolePainter::draw_run(int row, int column, const uint8_t* cells, int count) {
  if (unicode_) {
    cchar_t run[kColumns];
    for (int i = 0; i < count; ++i) {
      const wchar_t text[2] = {wide_glyphs_[cells[i * 2]], L'\0'};
      const CellStyle& style = styles_[cells[i * 2 + 1]];
      setcchar(&run[i], text, style.attributes, style.pair, nullptr);
    }
    mvwadd_wchnstr(window_, row, column, run, count);
    return;
  }
  chtype run[kColumns];
  for (int i = 0; i < count; ++i) {
    const CellStyle& style = styles_[cells[i * 2 + 1]];
    run[i] = narrow_glyphs_[cells[i * 2]] | style.attributes | COLOR_PAIR(style.pair);
  }
  mvwaddchnstr(window_, row, column, run, count);
}

// Runs after all drawing, since the mvwadd calls move the window's cursor. A cursor on a page cell
// that is out of view counts as hidden.
void ConsolePainter::place_cursor(const CursorState& cursor) {
  int row = 0, column = 0;
  const bool visible = !cursor_hidden(cursor) && layout_.place(cursor.row, cursor.column, &row, &column);
  if (visible) wmove(window_, row, column);
  // A hidden cursor may stay wherever the update leaves it.
  leaveok(window_, visible ? FALSE : TRUE);
  const int visibility = visible ? 1 : 0;
  if (visibility != cursor_visibility_) {
    curs_set(visibility);
    cursor_visibility_ = visibility;
  }
}

}  // namespace host
