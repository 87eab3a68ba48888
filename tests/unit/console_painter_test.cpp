/*
 * Drives the console painter against a real curses screen and reads back the cells, the note and
 * the cursor it leaves there. The fixture owns the screen, an 80x25 page of character and
 * attribute bytes and a cursor state; a test starts the painter on stdscr, changes the page
 * through put() and paints. The count paint() returns is the number of cells drawn, which shows
 * what was skipped. Terminal sizes are set with resizeterm, so no real terminal takes part.
 */
#include "host/posix/console_painter.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace host {
namespace {

// A curses screen whose output goes to /dev/null, 80x25, in a UTF-8
// locale: the painter draws into it and the test reads the cells back.
class PainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A null locale only asks for the current one. The answer is copied because a later setlocale
    // may overwrite the buffer it points to.
    saved_locale_ = std::setlocale(LC_CTYPE, nullptr);
    // The locale has to be in force before newterm, as ncurses relies on it for handling wide
    // characters.
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr) << "no C.UTF-8 locale (libc-bin provides it)";
    output_ = std::fopen("/dev/null", "w");
    input_ = std::fopen("/dev/null", "r");
    screen_ = newterm("xterm-256color", output_, input_);
    ASSERT_NE(screen_, nullptr) << "no terminfo entry for xterm-256color (ncurses-base provides it)";
    set_term(screen_);
    // /dev/null has no size to report, so the page's own size is set by hand.
    resizeterm(ConsolePainter::kRows, ConsolePainter::kColumns);
    start_color();
    // COLORS and COLOR_PAIRS are filled in by start_color, so the scheme can only be chosen after
    // it.
    scheme_ = choose_colour_scheme(has_colors(), COLORS, COLOR_PAIRS);
    install_colour_pairs(scheme_);
    for (int i = 0; i < kPageBytes; i += 2) {
      page_[i] = ' ';
      page_[i + 1] = 0x07;
    }
  }
  void TearDown() override {
    // TearDown runs even when an assertion in SetUp failed, so the screen and both streams may
    // still be null. The screen goes before the streams it was made on.
    if (screen_) {
      endwin();
      delscreen(screen_);
    }
    if (output_) std::fclose(output_);
    if (input_) std::fclose(input_);
    std::setlocale(LC_CTYPE, saved_locale_.c_str());
  }

  // A cell is two bytes, character first. Row 24, column 79 gives (24 * 80 + 79) * 2 = 3998 and
  // 3999, the last two bytes of an 80x25 page.
  void put(int row, int column, uint8_t ch, uint8_t attribute) {
    page_[(row * 80 + column) * 2] = ch;
    page_[(row * 80 + column) * 2 + 1] = attribute;
  }

  std::string saved_locale_;
  std::FILE* output_ = nullptr;
  std::FILE* input_ = nullptr;
  SCREEN* screen_ = nullptr;
  ColourScheme scheme_;
  ConsolePainter painter_;
  uint8_t page_[kPageBytes];
  CursorState cursor_;
};

TEST_F(PainterTest, DrawsOnlyWhatChanged) {
  painter_.start(stdscr, scheme_, true);
  struct Cell {
    int row, column;
    uint8_t ch, attribute;
  };
  static const struct {
    const char* name;
    std::vector<Cell> changes;
    int drawn;
  } steps[] = {
      {"first paint draws the page", {}, 2000},
      {"nothing changed", {}, 0},
      {"one character", {{3, 4, 'x', 0x07}}, 1},
      {"only the attribute", {{3, 4, 'x', 0x1E}}, 1},
      {"same value written again", {{3, 4, 'x', 0x1E}}, 0},
      {"three cells, bottom-right included", {{0, 0, 'a', 0x07}, {0, 1, 'b', 0x07}, {24, 79, '*', 0x70}}, 3},
  };
  // The steps build on each other, since the page is not reset between them: the 'x' stays at row
  // 3, column 4, so changing only its attribute draws one cell and writing the same pair again
  // draws none.
  for (const auto& step : steps) {
    for (const Cell& cell : step.changes) put(cell.row, cell.column, cell.ch, cell.attribute);
    EXPECT_EQ(painter_.paint(page_, cursor_), step.drawn) << step.name;
  }
  EXPECT_EQ(std::memcmp(painter_.last_page(), page_, kPageBytes), 0);
  painter_.invalidate();
  EXPECT_EQ(painter_.paint(page_, cursor_), 2000) << "after invalidate()";
}

TEST_F(PainterTest, CellsCarryGlyphAndStyle) {
  painter_.start(stdscr, scheme_, true);
  static const struct {
    const char* name;
    int row, column;
    uint8_t ch, attribute;
    wchar_t glyph;
  } cases[] = {
      {"letter", 0, 0, 'A', 0x1E, L'A'},
      {"corner", 4, 2, 0xDA, 0x07, L'┌'},
      {"double side", 5, 30, 0xBA, 0x4F, L'║'},
      {"smiley", 10, 0, 0x01, 0x07, L'☺'},
      {"NUL is blank", 10, 1, 0x00, 0x07, L' '},
      {"0xFF is blank", 11, 0, 0xFF, 0x07, L' '},
      {"blink", 2, 0, 'B', 0x8C, L'B'},
      {"bottom-right cell", 24, 79, '*', 0x70, L'*'},
  };
  for (const auto& c : cases) put(c.row, c.column, c.ch, c.attribute);
  painter_.paint(page_, cursor_);
  for (const auto& c : cases) {
    cchar_t cell;
    ASSERT_EQ(mvwin_wch(stdscr, c.row, c.column, &cell), OK) << c.name;
    wchar_t text[CCHARW_MAX + 1] = {};
    attr_t attributes = 0;
    short pair = 0;
    getcchar(&cell, text, &attributes, &pair, nullptr);
    // The expected style comes from the same function and scheme, so this checks that the painter
    // applies a style, not which style an attribute byte maps to.
    const CellStyle expected = cell_style(c.attribute, scheme_);
    EXPECT_EQ(text[0], c.glyph) << c.name;
    EXPECT_EQ(pair, expected.pair) << c.name;
    EXPECT_EQ(attributes & (A_BOLD | A_BLINK | A_REVERSE), expected.attributes) << c.name;
  }
}

TEST_F(PainterTest, OutsideUtf8UsesLineDrawingAndAscii) {
  painter_.start(stdscr, scheme_, false);
  static const struct {
    const char* name;
    uint8_t ch;
    char acs;    // expected line-drawing letter, or 0
    char ascii;  // else this character
  } cases[] = {
      {"corner", 0xDA, 'l', 0}, {"double side", 0xBA, 'x', 0}, {"line", 0xC4, 'q', 0},
      {"e acute", 0x82, 0, 'e'}, {"smiley", 0x01, 0, 'o'},     {"letter", 'Q', 0, 'Q'},
  };
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) put(0, i, cases[i].ch, 0x07);
  painter_.paint(page_, cursor_);
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    const auto& c = cases[i];
    const chtype got = mvwinch(stdscr, 0, i);
    // Each case sets either acs or ascii and leaves the other 0, which selects the character to
    // compare.
    const chtype wanted = c.acs ? NCURSES_ACS(c.acs) : static_cast<chtype>(c.ascii);
    EXPECT_EQ(got & (A_CHARTEXT | A_ALTCHARSET), wanted & (A_CHARTEXT | A_ALTCHARSET)) << c.name;
  }
}

TEST_F(PainterTest, SmallerWindowGetsWhatFits) {
  painter_.start(stdscr, scheme_, true);
  resizeterm(20, 60);
  // The terminal has 20 rows of 60 columns, less the note's row: 19 * 60 = 1140 cells.
  EXPECT_EQ(painter_.paint(page_, cursor_), 19 * 60) << "the last row holds the note";
  resizeterm(30, 100);
  painter_.invalidate();
  EXPECT_EQ(painter_.paint(page_, cursor_), 2000) << "never more than the page";
}

TEST_F(PainterTest, SmallTerminalGetsANoteOnItsLastRow) {
  painter_.start(stdscr, scheme_, true);
  resizeterm(20, 60);
  painter_.paint(page_, cursor_);
  char row[64] = {};
  mvwinnstr(stdscr, 19, 0, row, 60);
  // mvwinnstr returns the blanks of the row too, so the note is padded to all 60 columns before
  // comparing.
  EXPECT_EQ(std::string(row), small_terminal_note(20, 60) + std::string(60 - small_terminal_note(20, 60).size(), ' '));
  resizeterm(24, 80);
  painter_.paint(page_, cursor_);
  mvwinnstr(stdscr, 23, 0, row, 10);
  EXPECT_EQ(std::string(row), "          ") << "80x24 needs no note";
}

TEST_F(PainterTest, CursorShownOnlyOnScreen) {
  painter_.start(stdscr, scheme_, true);
  static const struct {
    const char* name;
    int rows, columns;  // terminal size
    CursorState cursor;
    bool shown;
    int terminal_row, terminal_column;
  } cases[] = {
      {"on the page", 25, 80, {12, 5, 6, 7}, true, 12, 5},
      {"hidden by the shape's bit 5", 25, 80, {12, 5, 0x26, 7}, false, 0, 0},
      {"parked below the page", 25, 80, {25, 80, 6, 7}, false, 0, 0},
      {"centred on a large terminal", 43, 132, {12, 5, 6, 7}, true, 21, 31},
      {"top row at 80x24", 24, 80, {0, 0, 6, 7}, true, 0, 0},
      {"row above the status line at 80x24", 24, 80, {22, 7, 6, 7}, true, 21, 7},
      {"status row at 80x24", 24, 80, {24, 3, 6, 7}, true, 23, 3},
      {"the view follows it down a short terminal", 20, 60, {22, 5, 6, 7}, true, 16, 5},
      {"right of a narrow terminal", 20, 60, {3, 70, 6, 7}, false, 0, 0},
  };
  // At 43x132 the page is centred: (43 - 25) / 2 = 9 rows down and (132 - 80) / 2 = 26 columns in,
  // so 12, 5 becomes 21, 31. At 20x60 the 19 rows above the note show page rows 6 to 24, which
  // puts page row 22 on row 16.
  for (const auto& c : cases) {
    resizeterm(c.rows, c.columns);
    painter_.invalidate();
    painter_.paint(page_, c.cursor);
    // leaveok set on the window stands for a cursor that is not shown; its position is then not
    // checked.
    EXPECT_EQ(is_leaveok(stdscr), !c.shown) << c.name;
    if (c.shown) {
      EXPECT_EQ(getcury(stdscr), c.terminal_row) << c.name;
      EXPECT_EQ(getcurx(stdscr), c.terminal_column) << c.name;
    }
  }
}

}  // namespace
}  // namespace host
