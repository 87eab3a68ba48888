// Local screen: writing text with its control characters, wrapping and
// scrolling, formatted text, clearing and erasing.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "door/scrn/scrn.h"
#include "host/host.h"
#include "scrn_test_fixture.h"

namespace {

using scrn_test::ScreenTest;

using ScreenWrite = ScreenTest;

// The page starts as letter rows ('A' in row 1 to 'Y' in row 25), so that a
// scroll shows as letters moving up.
TEST_F(ScreenWrite, CharactersAndStringsFollowTheSameRules) {
  // Text expected from first_column on. The strings often reach one cell past the window or the
  // written text, so that a stray write next to it shows up.
  struct RowCheck {
    int row, first_column;  // 1-based absolute
    const char* text;
  };
  static const struct {
    const char* name;
    uint8_t window[4];
    uint8_t scrolling;
    uint8_t column, row;  // start, window-relative
    const char* input;
    // Where the stored cursor must end, window-relative. Writing in column 80 of row 25 wraps at
    // once to column 1, with or without scrolling; the setting decides only whether the rows move
    // up.
    int end_column, end_row;
    // Cases with fewer checks leave the rest zeroed, and a null text ends the list. In the narrow
    // window 30 digits fill the 10 by 3 cells. With scrolling the last digit moves the rows up and
    // "abcde" lands on a blank row; without it, "abcde" replaces the first five digits of row 3.
    RowCheck checks[3];
  } cases[] = {
      {"last cell, scrolling", {1, 1, 80, 25}, 1, 80, 25, "A", 1, 25,
       {{24, 78, "YYA"}, {25, 1, "    "}, {1, 1, "BB"}}},
      {"last cell, no scrolling", {1, 1, 80, 25}, 0, 80, 25, "A", 1, 25,
       {{25, 78, "YYA"}, {24, 79, "XX"}, {1, 1, "AA"}}},
      {"LF on the last row, scrolling", {1, 1, 80, 25}, 1, 10, 25, "\n", 10, 25,
       {{24, 1, "YY"}, {25, 1, "    "}, {1, 1, "BB"}}},
      {"LF on the last row, no scrolling", {1, 1, 80, 25}, 0, 10, 25, "\n", 10, 25,
       {{25, 1, "YY"}, {24, 1, "XX"}, {1, 1, "AA"}}},
      {"LF keeps the column", {1, 1, 80, 25}, 1, 10, 5, "\n", 10, 6, {{6, 9, "FFF"}}},
      {"BS at column 1", {1, 1, 80, 25}, 1, 1, 5, "\b", 1, 5, {{5, 1, "EE"}}},
      {"BS erases nothing", {1, 1, 80, 25}, 1, 10, 5, "\b\b", 8, 5, {{5, 7, "EEEE"}}},
      {"TAB is a glyph", {1, 1, 80, 25}, 1, 1, 1, "\t", 2, 1, {{1, 1, "\tA"}}},
      {"CR goes to column 1", {1, 1, 80, 25}, 1, 1, 1, "XY\rZ", 2, 1, {{1, 1, "ZYA"}}},
      {"BEL draws nothing", {1, 1, 80, 25}, 1, 4, 1, "\a", 4, 1, {{1, 1, "AAAAA"}}},
      {"wraps to the next row", {1, 1, 80, 25}, 1, 80, 3, "ab", 2, 4, {{3, 79, "Ca"}, {4, 1, "bD"}}},
      {"offset window", {21, 6, 30, 8}, 1, 1, 1, "hi", 3, 1, {{6, 20, "Fhi"}}},
      {"narrow window scrolls only its columns", {1, 1, 10, 3}, 1, 1, 1,
       "0123456789" "0123456789" "0123456789" "abcde", 6, 3,
       {{1, 1, "0123456789A"}, {3, 1, "abcde     C"}, {4, 1, "DD"}}},
      {"narrow window without scrolling overwrites its last row", {1, 1, 10, 3}, 0, 1, 1,
       "0123456789" "0123456789" "0123456789" "abcde", 6, 3,
       {{1, 1, "0123456789A"}, {3, 1, "abcde56789C"}, {4, 1, "DD"}}},
      {"one-row window scrolls to a blank row", {1, 5, 10, 5}, 1, 1, 1, "0123456789ab", 3, 1,
       {{5, 1, "ab        E"}, {4, 1, "DD"}}},
      {"one-row window without scrolling", {1, 5, 10, 5}, 0, 1, 1, "0123456789ab", 3, 1,
       {{5, 1, "ab23456789E"}}},
  };
  // Each case runs through phys_write_string and again through phys_write_char, so the two cannot
  // drift apart.
  for (const bool by_string : {true, false}) {
    for (const auto& c : cases) {
      const std::string name = std::string(c.name) + (by_string ? " (string)" : " (characters)");
      phys_setup();
      letter_rows();
      phys_set_window(c.window[0], c.window[1], c.window[2], c.window[3]);
      phys_set_scrolling(c.scrolling);
      // The start is window-relative, so the window has to be set first.
      phys_move_cursor(c.column, c.row);

      if (by_string) {
        phys_write_string(c.input);
      } else {
        for (const char* p = c.input; *p != '\0'; ++p) phys_write_char(static_cast<uint8_t>(*p));
      }

      EXPECT_EQ(cursor(), std::make_pair(c.end_column, c.end_row)) << name;
      for (const RowCheck& check : c.checks) {
        if (check.text == nullptr) break;
        // The last column is inclusive: "YYA" from column 78 ends at 78 + 3 - 1 = 80.
        const int last = check.first_column + static_cast<int>(std::strlen(check.text)) - 1;
        EXPECT_EQ(text(check.row, check.first_column, last), check.text) << name << ", row " << check.row;
      }
    }
  }
}

TEST_F(ScreenWrite, DrawsInTheAttributeAndScrollsInIt) {
  phys_set_attribute(0x1E);
  phys_move_cursor(80, 25);
  phys_write_char(0);  // NUL is a glyph for a single character
  // The write to the last cell scrolled the page, so the character is now one row higher. The new
  // bottom row takes the current attribute, while cells that only moved keep their 7.
  EXPECT_EQ(glyph(80, 24), 0);
  EXPECT_EQ(attribute(80, 24), 0x1E);
  EXPECT_EQ(attribute(1, 25), 0x1E);
  EXPECT_EQ(glyph(1, 25), ' ');
  EXPECT_EQ(attribute(1, 24), 7);
}

// The console repaints lazily; one notice per operation is all it needs.
class CountingVideo : public host::PcVideo {
 public:
  void touched() override { ++touches; }
  int touches = 0;
};

class ScreenNotice : public ScreenTest {
 protected:
  // Runs in place of the base SetUp, because phys_setup must come after the install: it points
  // phys_buffer into the memory of the video it finds.
  void SetUp() override {
    previous_ = host::install(host::Services{.video = &video_});
    phys_setup();
    phys_show_cursor(0);  // so that no cursor move adds a notice of its own
    // Drops the notices that the set-up itself caused.
    video_.touches = 0;
  }
  void TearDown() override { host::install(previous_); }
  CountingVideo video_;
  host::Services previous_;
};

// At namespace scope because the operations are plain function pointers, and a lambda that
// captures cannot become one. The open case stores the handle and the close case after it uses it,
// so their order in the table matters.
void* popup_handle = nullptr;

TEST_F(ScreenNotice, EachOperationTellsTheVideoOnce) {
  static const struct {
    const char* name;
    void (*operation)();
  } cases[] = {
      {"write_string over many rows", [] {
         std::string text;
         // A hundred lines on 25 rows scroll the page many times over, and the whole string must
         // still give a single notice.
         for (int i = 0; i < 100; ++i) text += "a line of text\r\n";
         phys_write_string(text.c_str());
       }},
      {"write_char", [] { phys_write_char('x'); }},
      {"clear_window", [] { phys_clear_window(); }},
      {"erase_eol", [] { phys_erase_eol(); }},
      {"scroll_up", [] { phys_scroll_up(); }},
      {"move_area", [] { phys_move_area(1, 2, 80, 23, 1, 1); }},
      {"open_popup", [] { popup_handle = phys_open_popup(31, 10, 50, 14, 0x1F, "Title", 0x1E); }},
      {"close_popup", [] { phys_close_popup(31, 10, 50, 14, popup_handle); }},
  };
  for (const auto& c : cases) {
    video_.touches = 0;
    c.operation();
    EXPECT_EQ(video_.touches, 1) << c.name;
  }
}

// BEL goes to the console as a beep.
class BeepingConsole : public host::HeadlessConsole {
 public:
  void beep() override { ++beeps; }
  int beeps = 0;
};

TEST_F(ScreenWrite, BellBeepsOnTheConsole) {
  BeepingConsole console;
  const host::Services previous = host::install(host::Services{.console = &console});
  // The string holds two BELs and the single character is the third. None of them takes a cell, so
  // "a" and "b" end up side by side with a blank after them.
  phys_write_string("a\ab\a");
  phys_write_char(7);
  // Restored before the checks, since console is a local and must not stay installed once the test
  // returns.
  host::install(previous);
  EXPECT_EQ(console.beeps, 3);
  EXPECT_EQ(text(1, 1, 3), "ab ");
}

TEST_F(ScreenWrite, PrintFormattedWritesUpToEightyCharacters) {
  phys_print_formatted("%d-%s", 42, "x");
  EXPECT_EQ(text(1, 1, 5), "42-x ");
  phys_move_cursor(1, 3);
  // Exactly 80 characters is the longest text accepted. It fills row 3 from column 1, so the
  // cursor wraps to row 4.
  phys_print_formatted("%80s", "z");
  EXPECT_EQ(glyph(80, 3), 'z');
  EXPECT_EQ(cursor(), std::make_pair(1, 4));
}

TEST_F(ScreenWrite, ClearWindowBlanksOnlyTheWindow) {
  letter_rows();
  phys_set_window(11, 6, 40, 15);
  phys_set_attribute(0x1E);
  // Moves the cursor away from the corner, so that the check for (1, 1) shows the clear brought it
  // back.
  phys_move_cursor(5, 5);
  phys_clear_window();
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
  // The window's corner (11, 6) counted from 0: the hardware cursor goes home along with the
  // stored one.
  EXPECT_EQ(fake.video.get_cursor(0).row, 5);
  EXPECT_EQ(fake.video.get_cursor(0).column, 10);
  // Columns 10 and 41 lie just outside the window and must keep their letters, as must rows 5 and
  // 16 below.
  EXPECT_EQ(text(6, 10, 41), "F" + std::string(30, ' ') + "F");
  EXPECT_EQ(text(15, 10, 41), "O" + std::string(30, ' ') + "O");
  EXPECT_EQ(text(5, 11, 12), "EE");
  EXPECT_EQ(text(16, 11, 12), "PP");
  EXPECT_EQ(attribute(11, 6), 0x1E);
  EXPECT_EQ(attribute(40, 15), 0x1E);
  EXPECT_EQ(attribute(41, 15), 7);
}

TEST_F(ScreenWrite, EraseEolBlanksToTheWindowsEdgeFromTheStoredCursor) {
  static const struct {
    const char* name;
    uint8_t window[4];
    uint8_t column, row;
    // In the offset window, cursor (5, 2) is absolute column 11 + 4 = 15 and row 6 + 1 = 7, and
    // the blanks end at the window's edge, column 40, not at column 80.
    int abs_row, first, last;  // the blanked cells, absolute
  } cases[] = {
      {"column 1 of an 80-column window", {1, 1, 80, 25}, 1, 3, 3, 1, 80},
      {"last column", {1, 1, 80, 25}, 80, 3, 3, 80, 80},
      {"offset window", {11, 6, 40, 15}, 5, 2, 7, 15, 40},
  };
  for (const auto& c : cases) {
    phys_setup();
    letter_rows();
    phys_set_window(c.window[0], c.window[1], c.window[2], c.window[3]);
    phys_set_attribute(0x30);
    phys_move_cursor(c.column, c.row);
    // The hardware cursor is not consulted, even while tracking.
    fake.video.set_cursor_position(0, 20, 0);
    phys_erase_eol();

    EXPECT_EQ(cursor(), std::make_pair(int{c.column}, int{c.row})) << c.name;
    const std::string row_letter(1, static_cast<char>('A' + c.abs_row - 1));
    // Letters before the cursor, blanks up to the window's edge, letters again to column 80: 14 +
    // 26 + 40 cells for the offset window.
    std::string expected = std::string(c.first - 1, row_letter[0]) + std::string(c.last - c.first + 1, ' ') +
                           std::string(80 - c.last, row_letter[0]);
    EXPECT_EQ(text(c.abs_row), expected) << c.name;
    EXPECT_EQ(attribute(c.first, c.abs_row), 0x30) << c.name;
    EXPECT_EQ(attribute(c.last, c.abs_row), 0x30) << c.name;
    // Row 21 is where the hardware cursor was put (row 20 counted from 0); an erase that followed
    // it would have blanked these letters.
    EXPECT_EQ(text(21, 1, 2), "UU") << c.name;
  }
}

}  // namespace
