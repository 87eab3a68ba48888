// Console painter: draws the video page into a curses window by difference.
//
// The painter keeps a shadow copy of the page it last drew. A paint walks
// the page row by row, skips the cells that match the shadow and hands each
// run of changed cells to curses in one call, so a door that changes one
// character costs one cell. Attributes travel with the cells; curses sends a
// terminal attribute sequence only where it changes along the line. The
// cursor is placed (or hidden) last. Where the page lands on a window of
// any size is the layout's business (console_layout.h); a new size or a
// moved view makes the paint draw everything, and so does invalidate()
// (when the terminal was handed to a child).
//
// Glyphs are Unicode through the wide interface, or, where the locale is not
// UTF-8, the terminal's line-drawing set and ASCII look-alikes.
//
// The painter knows nothing of terminals beyond its window: tests and the
// benchmark paint into a curses screen whose output goes nowhere.
#pragma once

#include <array>
#include <cstdint>

#include "host/posix/console_curses.h"
#include "host/posix/console_layout.h"
#include "host/posix/console_palette.h"
#include "host/video.h"

namespace host {

class ConsolePainter {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  // Prepares glyphs and styles for `window` on the current curses screen.
  void start(WINDOW* window, const ColourScheme& scheme, bool unicode);
  void invalidate();
  // Draws what changed in `page` (kPageBytes of character, attribute cells),
  // places the cursor and queues the window for doupdate(). Returns the
  // number of cells drawn.
  int paint(const uint8_t* page, const CursorState& cursor);
  // The page as last painted.
  const uint8_t* last_page() const { return shadow_.data(); }
  bool unicode() const { return unicode_; }

 private:
  void draw_run(int row, int column, const uint8_t* cells, int count);
  void draw_note();
  void place_cursor(const CursorState& cursor);

  WINDOW* window_ = nullptr;
  bool unicode_ = true;
  bool valid_ = false;
  ConsoleLayout layout_;
  int cursor_visibility_ = -1;  // as last given to curs_set; -1 unknown
  std::array<uint8_t, kPageBytes> shadow_{};
  std::array<wchar_t, 256> wide_glyphs_{};
  std::array<chtype, 256> narrow_glyphs_{};
  std::array<CellStyle, 256> styles_{};
};

}  // namespace host
