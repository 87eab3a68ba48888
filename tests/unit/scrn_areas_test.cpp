// Local screen: saved rectangles, moves, pop-up boxes, and the limits that
// stop a caller's bad rectangle.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "door/scrn/scrn.h"
#include "door/scrn/screen_internal.h"
#include "scrn_test_fixture.h"

namespace {

using scrn_test::ScreenTest;

// Every cell different: the glyph names the column, the attribute the row.
void numbered_cells() {
  // A cell is two bytes, glyph then attribute, so the last one (row 24, column 79) sits at 24 *
  // 160 + 79 * 2 = 3998 and 3999.
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      phys_buffer[row * 160 + column * 2] = static_cast<uint8_t>(0x20 + column);
      phys_buffer[row * 160 + column * 2 + 1] = static_cast<uint8_t>(row);
    }
  }
}

// Copies glyphs and attributes alike (80 * 25 * 2 bytes), so comparing two pages catches a change
// in either. It reads phys_buffer at the time of the call, so phys_setup must have run before.
std::vector<uint8_t> page() { return {phys_buffer, phys_buffer + 4000}; }

// Takes the place of allocate_cells and fails for whatever size is asked, which drives the
// out-of-memory paths.
uint8_t* no_memory(size_t) { return nullptr; }

class ScreenArea : public ScreenTest {
 protected:
  // The allocator hook is a global that outlives the test; left on no_memory, it would make later
  // moves and pop-ups fail.
  void TearDown() override { kestrix::scrn::allocate_cells = kestrix::scrn::allocate_cells_default; }
};

TEST_F(ScreenArea, GetAndPutCopyWindowRelativeRectanglesRowByRow) {
  numbered_cells();
  // Columns 11 to 40 and rows 6 to 15 make a window of 30 by 10 cells, so relative (2, 3) is
  // absolute (12, 8), or (11, 7) counted from 0.
  phys_set_window(11, 6, 40, 15);
  uint8_t saved[4 * 3 * 2];
  EXPECT_EQ(phys_get_area(2, 3, 5, 5, saved), 1);
  // Absolute column 12 (0-based), row 7: the rectangle's first cell.
  EXPECT_EQ(saved[0], 0x20 + 11);
  EXPECT_EQ(saved[1], 7);
  // The second row starts after the first row's 4 cells.
  EXPECT_EQ(saved[8], 0x20 + 11);
  EXPECT_EQ(saved[9], 8);
  // The last cell is relative (5, 5): column 10 + 4 = 14 and row 5 + 4 = 9, counted from 0.
  EXPECT_EQ(saved[sizeof saved - 2], 0x20 + 14);
  EXPECT_EQ(saved[sizeof saved - 1], 9);

  // The whole window out and back in again.
  const std::vector<uint8_t> before = page();
  std::vector<uint8_t> window(30 * 10 * 2);
  EXPECT_EQ(phys_get_area(1, 1, 30, 10, window.data()), 1);
  // Blanking the window between the two copies makes the put prove itself: if it wrote nothing,
  // the page would stay blank there and the last comparison would fail.
  phys_clear_window();
  EXPECT_EQ(glyph(11, 6), ' ');
  EXPECT_EQ(phys_put_area(1, 1, 30, 10, window.data()), 1);
  EXPECT_EQ(page(), before);
}

// The cases overlap in both directions because a plain in-place copy fails in just one of them.
// Copying rows downwards from the top would read rows already overwritten, and the cell at (79,
// 22) would end with attribute 0 instead of 21.
TEST_F(ScreenArea, MovesRectanglesThroughACopySoOverlapIsSafe) {
  static const struct {
    const char* name;
    uint8_t rect[4];
    uint8_t column, row;
    // Absolute 0-based cell (column, row) that must now hold the old cell
    // (from_column, from_row).
    struct {
      // The third entry of each case names a cell outside the destination that must keep its old
      // content, so a move that blanked its source would fail too.
      int column, row, from_column, from_row;
    } moved[3];
  } cases[] = {
      {"rows 2 to 23 up by one", {1, 2, 80, 23}, 1, 1, {{0, 0, 0, 1}, {79, 21, 79, 22}, {5, 22, 5, 22}}},
      {"rows down by one", {1, 1, 80, 22}, 1, 2, {{0, 1, 0, 0}, {79, 22, 79, 21}, {3, 0, 3, 0}}},
      {"a row part right by one", {1, 1, 79, 1}, 2, 1, {{1, 0, 0, 0}, {79, 0, 78, 0}, {0, 0, 0, 0}}},
      {"a row part left by one", {2, 1, 80, 1}, 1, 1, {{0, 0, 1, 0}, {78, 0, 79, 0}, {79, 0, 79, 0}}},
      {"a block diagonally", {1, 1, 10, 10}, 3, 4, {{2, 3, 0, 0}, {11, 12, 9, 9}, {0, 0, 0, 0}}},
  };
  for (const auto& c : cases) {
    phys_setup();
    numbered_cells();
    // The old cells have to come from a copy, since the move overwrites part of its own source in
    // phys_buffer.
    const std::vector<uint8_t> before = page();
    EXPECT_EQ(phys_move_area(c.rect[0], c.rect[1], c.rect[2], c.rect[3], c.column, c.row), 1) << c.name;
    for (const auto& m : c.moved) {
      const int to = m.row * 160 + m.column * 2;
      const int from = m.from_row * 160 + m.from_column * 2;
      EXPECT_EQ(phys_buffer[to], before[from]) << c.name << " at " << m.column << "," << m.row;
      EXPECT_EQ(phys_buffer[to + 1], before[from + 1]) << c.name << " at " << m.column << "," << m.row;
    }
  }
}

TEST_F(ScreenArea, WithoutMemoryNothingMovesAndNoBoxIsDrawn) {
  numbered_cells();
  const std::vector<uint8_t> before = page();
  kestrix::scrn::allocate_cells = no_memory;
  EXPECT_EQ(phys_move_area(1, 2, 80, 23, 1, 1), 0);
  EXPECT_EQ(phys_open_popup(31, 10, 50, 14, 0x1F, "Title", 0x1E), nullptr);
  EXPECT_EQ(page(), before);
  // A pop-up that opens leaves its own attribute, here 0x1F, in phys_attribute; a failed one must
  // leave the 7 from phys_setup.
  EXPECT_EQ(phys_attribute, 7);
}

using ScreenPopup = ScreenArea;

// Builds the expected top edge: corner, left run, title, right run, corner. For "Title" in a box
// 20 wide that is 1 + 6 + 5 + 7 + 1 = 20 cells.
std::string frame_top(int left_run, const std::string& title, int right_run) {
  return "\xD6" + std::string(left_run, '\xC4') + title + std::string(right_run, '\xC4') + "\xB7";
}

TEST_F(ScreenPopup, DrawsTheFrameWithTheTitleCentred) {
  static const struct {
    const char* name;
    int16_t left, right;
    const char* title;
    // Of the 18 cells between the corners, "Title" leaves 13; the left run gets 13 / 2 = 6 and the
    // odd cell goes to the right. A title of 18 leaves no run at all, and a box two columns wide
    // has nothing but its sides.
    int left_run, right_run;
  } cases[] = {
      {"20 wide, 5-character title", 31, 50, "Title", 6, 7},
      {"20 wide, 4-character title", 31, 50, "Four", 7, 7},
      {"20 wide, no title", 31, 50, "", 9, 9},
      {"20 wide, null title", 31, 50, nullptr, 9, 9},
      {"title filling the top", 31, 50, "eighteen-character", 0, 0},
      {"narrowest box", 31, 32, "", 0, 0},
  };
  for (const auto& c : cases) {
    phys_setup();
    numbered_cells();
    const std::vector<uint8_t> before = page();
    void* handle = phys_open_popup(c.left, 10, c.right, 14, 0x1F, c.title, 0x1E);
    ASSERT_NE(handle, nullptr) << c.name;

    // A std::string must not be built from a null pointer, so the null title is expected to look
    // like the empty one.
    const std::string title = c.title == nullptr ? "" : c.title;
    const int inner = c.right - c.left - 1;
    EXPECT_EQ(text(10, c.left, c.right), frame_top(c.left_run, title, c.right_run)) << c.name;
    for (int row = 11; row <= 13; ++row) {
      EXPECT_EQ(text(row, c.left, c.right), "\xBA" + std::string(inner, ' ') + "\xBA") << c.name;
    }
    EXPECT_EQ(text(14, c.left, c.right), "\xD3" + std::string(inner, '\xC4') + "\xBD") << c.name;
    EXPECT_EQ(attribute(c.left, 10), 0x1F) << c.name;
    if (!title.empty()) {
      EXPECT_EQ(attribute(c.left + 1 + c.left_run, 10), 0x1E) << c.name;
    }
    EXPECT_EQ(attribute(c.right, 10), 0x1F) << c.name;
    EXPECT_EQ(attribute(c.left + 1, 12), 0x1F) << c.name;
    // Column 30 is index 29 and so still holds 0x20 + 29, which is 0x20 + left - 2 for left = 31.
    EXPECT_EQ(glyph(c.left - 1, 12), 0x20 + c.left - 2) << c.name << ": left of the box untouched";
    EXPECT_EQ(phys_attribute, 0x1F) << c.name;
    // The cursor ends just after the bottom right corner, column 51 for a box that ends at 50.
    EXPECT_EQ(cursor(), std::make_pair(c.right + 1, 14)) << c.name;

    phys_close_popup(c.left, 10, c.right, 14, handle);
    EXPECT_EQ(page(), before) << c.name << ": closing restores every cell";
  }
}

TEST_F(ScreenPopup, UsesWindowRelativeCorners) {
  phys_set_window(11, 6, 40, 15);
  void* handle = phys_open_popup(1, 1, 5, 3, 0x1F, "ab", 0x1E);
  ASSERT_NE(handle, nullptr);
  // The literals are split because a hex escape takes in every hex digit that follows: written
  // together, "ab" would become part of the \xD6 escape.
  EXPECT_EQ(text(6, 11, 15), "\xD6" "ab" "\xC4" "\xB7");
  EXPECT_EQ(text(8, 11, 15), "\xD3\xC4\xC4\xC4\xBD");
  phys_close_popup(1, 1, 5, 3, handle);
}

TEST_F(ScreenPopup, ABoxInTheLastCornerDoesNotScrollItselfAway) {
  numbered_cells();
  void* handle = phys_open_popup(61, 21, 80, 25, 0x1F, "Corner", 0x1E);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(glyph(61, 21), 0xD6);
  EXPECT_EQ(glyph(80, 25), 0xBD);
  // numbered_cells gives row 1 attribute 0 and row 2 attribute 1, so a scroll by one row would
  // show a 1 here.
  EXPECT_EQ(attribute(1, 1), 0) << "row 1 did not scroll";
  EXPECT_EQ(phys_scrolling, 1);
  // After column 80 the cursor wraps to column 1 and, with no row below, stays on row 25.
  EXPECT_EQ(cursor(), std::make_pair(1, 25));
  phys_close_popup(61, 21, 80, 25, handle);
}

// A caller's bad rectangle is a programming error: the module stops the
// process and names itself.
TEST(ScreenLimitsDeathTest, BadRectanglesAbortNamingTheModule) {
  // Each case oversteps by little: the move would end at column 72 + 10 - 1 = 81, and the box from
  // 1 to 6 has 4 cells inside for a title of 5.
  static const struct {
    const char* name;
    void (*operation)();
  } cases[] = {
      {"column 0", [] {
         uint8_t buffer[2];
         phys_get_area(0, 1, 1, 1, buffer);
       }},
      {"right of the window", [] {
         uint8_t buffer[4];
         // Column 41 exists on the screen but not in this window, so the case shows that the
         // window is the limit.
         phys_set_window(1, 1, 40, 25);
         phys_get_area(40, 1, 41, 1, buffer);
       }},
      {"below the window", [] {
         uint8_t buffer[2];
         phys_set_window(1, 1, 80, 23);
         phys_put_area(1, 24, 1, 24, buffer);
       }},
      {"corners crossed", [] {
         uint8_t buffer[8];
         phys_get_area(5, 1, 4, 1, buffer);
       }},
      {"move that does not fit at its destination", [] { phys_move_area(1, 1, 10, 1, 72, 1); }},
      {"window past the screen", [] { phys_set_window(1, 1, 81, 25); }},
      {"popup past the window", [] { phys_open_popup(70, 1, 81, 3, 7, "", 7); }},
      {"popup title too long", [] { phys_open_popup(1, 1, 6, 3, 7, "12345", 7); }},
      {"formatted text over 80 characters", [] { phys_print_formatted("%81s", "x"); }},
  };
  // EXPECT_DEATH runs its block in a child process, so the fake host and the window changes there
  // never reach the other tests.
  for (const auto& c : cases) {
    EXPECT_DEATH(
        {
          host::fake::FakeHost fake;
          phys_setup();
          c.operation();
        },
        "module scrn")
        << c.name;
  }
}

}  // namespace
