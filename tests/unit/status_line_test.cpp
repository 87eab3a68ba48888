// The status line: the built-in page 0 and help page cell by cell, its
// refresh against a fresh draw, page switching with the room-making move,
// and the screen state kept around it.
#include <cstring>
#include <string>

#include "kernel_test_fixture.h"

namespace {

using kernel_test::KernelTest;
using kernel_test::record;

// Each test sets fields of the control block, lets a draw, a refresh or a kernel step run, then
// reads back the cells of rows 24 and 25. Setting a field alone changes no cell.
class StatusLine : public KernelTest {
 protected:
  void ann_lee() {
    std::strcpy(kx_control.caller_name, "Ann Lee");
    std::strcpy(kx_control.caller_city, "Oslo");
    kx_control.baud = 2400;
    kx_control.node_number = 3;
    kx_control.caller_security = 100;
    kx_control.caller_minutes_left = 45;
    kx_control.caller_ansi = 1;
  }
  // Draws page 0 afresh.
  void redraw() {
    // A request for the page already shown draws nothing, so the flag is raised to force the draw.
    // It goes down again at once, or later requests would be forced too.
    kx_control.status_redraw = 1;
    kx_show_status_line(0);
    kx_control.status_redraw = 0;
  }
  phys_text_info state() {
    // Zeroed first, so that bytes the call leaves alone are equal when two of these are compared
    // with memcmp.
    phys_text_info info{};
    phys_get_info(&info);
    return info;
  }
};

TEST_F(StatusLine, PageZeroShowsTheCallerWhereTheSysopLooks) {
  ann_lee();
  redraw();
  static const struct {
    int column, row;
    const char* text;
  } cells[] = {
      {1, 24, "Ann Lee of Oslo at 2400 BPS "}, {70, 24, "[Node: 3] "},
      {1, 25, "Security: 100    Time: 45 mins"}, {40, 25, "[ANSI] "},
      {70, 25, "[F9]=Help "},
  };
  for (const auto& c : cells) {
    // The last column is inclusive: "[Node: 3] " is 10 characters from column 70, so it ends at 70
    // + 10 - 1 = 79.
    const int last = c.column + static_cast<int>(std::strlen(c.text)) - 1;
    EXPECT_EQ(text(c.row, c.column, last), c.text) << c.text;
  }
  for (int row = 24; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      // The whole of both rows must carry the attribute, blanks between items included. ASSERT
      // stops at the first wrong cell instead of reporting up to 160.
      ASSERT_EQ(attribute(column, row), 0x70) << column << "," << row;
    }
  }
  // ann_lee() leaves caller_avatar alone, so the item's five cells must hold spaces.
  EXPECT_EQ(text(25, 47, 51), "     ");  // no AVATAR
}

TEST_F(StatusLine, SpeedAndNodeShowInFullOrAsUnknown) {
  static const struct {
    uint32_t baud;
    uint16_t node;
    const char* speed;
    const char* node_cells;  // columns 77-78
  } cases[] = {
      {115200, 1, "at 115200 BPS", "1]"},
      {2400, 999, "at 2400 BPS", "999]"},
      {2400, 1000, "at 2400 BPS", "?]"},
  };
  // Node 999 is shown in digits and 1000 as "?", since three digits and the bracket already fill
  // the row.
  for (const auto& c : cases) {
    ann_lee();
    kx_control.baud = c.baud;
    kx_control.node_number = c.node;
    redraw();
    EXPECT_NE(text(24).find(c.speed), std::string::npos) << c.speed;
    // "[Node: " takes columns 70 to 76, so the number starts at 77. With "999]" the range is 77 to
    // 76 + 4 = 80, the last column.
    EXPECT_EQ(text(24, 77, 76 + static_cast<int>(std::strlen(c.node_cells))), c.node_cells);
  }
}

TEST_F(StatusLine, AlertItemsBlinkAndTheRefreshClearsThem) {
  kx_control.caller_wants_chat = 1;
  // This flag works the other way round from the chat one: the item shows while it is 0.
  kx_control.caller_keyboard_on = 0;
  redraw();
  EXPECT_EQ(text(25, 57, 67), "[Want-Chat]");
  // 0xF0 is the line's ordinary 0x70 with the blink bit, 0x80, set.
  EXPECT_EQ(attribute(57, 25), 0xF0);
  EXPECT_EQ(text(24, 58, 67), "[Keyboard]");
  EXPECT_EQ(attribute(67, 24), 0xF0);

  kx_control.caller_wants_chat = 0;
  kx_control.caller_keyboard_on = 1;
  // The refresh is called directly, with no redraw, so it must itself blank the 11 and 10 cells of
  // the items that went away and take the blink off.
  kestrix::kernel::refresh_status_items(fake.clock.seconds());
  EXPECT_EQ(text(25, 57, 67), std::string(11, ' '));
  EXPECT_EQ(attribute(57, 25), 0x70);
  EXPECT_EQ(text(24, 58, 67), std::string(10, ' '));
}

TEST_F(StatusLine, TheHelpPageShowsTheSysopKeys) {
  kx_show_status_line(7);
  // The text read back is 80 characters, so each help line must fill its row exactly.
  EXPECT_EQ(text(24), kx_control.help_line_1);
  EXPECT_EQ(text(25), kx_control.help_line_2);
  EXPECT_EQ(kx_control.status_page_shown, 7);
}

TEST_F(StatusLine, PageNumbersOutsideTheRangeMeanPageZero) {
  for (const int8_t asked : {int8_t{12}, int8_t{-1}}) {
    // The help page goes up first. Page 0 would otherwise be on screen already, and the checks
    // below would hold even if the request did nothing.
    kx_show_status_line(7);
    kx_show_status_line(asked);
    EXPECT_EQ(kestrix::status_page_now, 0) << int{asked};
    EXPECT_NE(text(24).find("[Node:"), std::string::npos) << int{asked};
  }
}

TEST_F(StatusLine, TheSameKeyShowsNothingNewAndTheDrawerIsNotCalled) {
  kx_show_status_line(0);  // already shown
  // Row 24 starts 23 * 160 = 3680 bytes into the page. It is wiped directly in video memory, so
  // the kernel still takes page 0 as shown, and a zero left in column 1 proves that nothing was
  // drawn.
  std::memset(fake.video.memory(0xB800) + 23 * 160, 0, 160);
  kx_show_status_line(0);
  EXPECT_EQ(glyph(1, 24), 0);
}

TEST_F(StatusLine, F10GivesTheDoorAllRowsAndF1MakesRoomAgain) {
  // The door writes on row 23, then the sysop removes the status line.
  phys_move_cursor(5, 23);
  phys_set_attribute(0x1E);
  fake.keyboard.push(0x4400);  // F10
  // The poll takes the key and switches the page. Page 8 is the one without a status line: rows 24
  // and 25 are blanked in attribute 7 and the window grows to row 25.
  kx_poll();
  EXPECT_EQ(kestrix::status_page_now, 8);
  EXPECT_EQ(kx_control.status_page_shown, 8);
  for (int row = 24; row <= 25; ++row) {
    EXPECT_EQ(text(row), std::string(80, ' ')) << row;
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(attribute(column, row), 7);
  }
  const phys_text_info whole = state();
  EXPECT_EQ(whole.winbottom, 25);
  EXPECT_EQ(whole.row, 23);
  // Blanking used attribute 7, but the door's own attribute and cursor must survive it.
  EXPECT_EQ(whole.attribute, 0x1E);

  // The door's text runs on to row 25, each row naming itself.
  for (int row = 1; row <= 25; ++row) {
    phys_move_cursor(1, static_cast<uint8_t>(row));
    phys_print_formatted("row %d", row);
  }
  phys_move_cursor(7, 25);
  fake.keyboard.push(0x3B00);  // F1
  kx_poll();
  EXPECT_EQ(kestrix::status_page_now, 0);
  // The cursor stood on row 25 and the user area ends at 23, so the text moves up by 2: row 3
  // lands on row 1 and row 25 on row 23. The cursor moves with its text and keeps column 7.
  EXPECT_EQ(text(1, 1, 5), "row 3");
  EXPECT_EQ(text(23, 1, 6), "row 25");
  EXPECT_NE(text(24).find("[Node:"), std::string::npos);
  const phys_text_info user_area = state();
  EXPECT_EQ(user_area.winbottom, 23);
  EXPECT_EQ(user_area.row, 23);
  EXPECT_EQ(user_area.column, 7);
  EXPECT_EQ(user_area.attribute, 0x1E);
}

TEST_F(StatusLine, ComingBackWithTheCursorAboveTheStatusRowsMovesNothing) {
  kx_show_status_line(8);
  for (int row = 1; row <= 25; ++row) {
    phys_move_cursor(1, static_cast<uint8_t>(row));
    phys_print_formatted("row %d", row);
  }
  // Row 10 lies inside the 23 rows that remain, so there is no need to scroll. The text on rows 24
  // and 25 gives way to the status line.
  phys_move_cursor(1, 10);
  kx_show_status_line(0);
  EXPECT_EQ(text(1, 1, 5), "row 1");
  EXPECT_EQ(state().row, 10);
}

TEST_F(StatusLine, SwitchedOffItDrawsNothingAndTheKernelNeverRefreshes) {
  int drawn = 0;
  // The drawer is a plain function pointer, so the lambda cannot capture the local count and
  // reaches it through a static pointer.
  static int* counter = nullptr;
  counter = &drawn;
  kx_control.active_status_drawer = [](uint8_t) { ++*counter; };
  kx_control.status_line_on = 0;
  kx_show_status_line(7);
  for (int second = 10; second <= 100; second += 10) step_at(second);
  EXPECT_EQ(drawn, 0);
  // The request for page 7 is dropped altogether: it is not remembered for when the line comes
  // back.
  EXPECT_EQ(kestrix::status_page_now, 0);

  // Switched on again: the next step goes to page 0, which is shown, so
  // only the refreshes come back.
  kx_control.status_line_on = 1;
  step_at(110);
  EXPECT_EQ(drawn, 1);
  counter = nullptr;
}

// A field the refresh shows that the application changed is refreshed at
// the next step, without waiting for the three seconds: a door that then
// waits at a prompt sleeps on to the minute, and must not sleep on a stale
// status line.
TEST_F(StatusLine, AShownFieldTheApplicationChangedIsRefreshedAtTheNextStep) {
  static const struct {
    const char* name;
    void (*change)();
  } cases[] = {
      {"sysop next", [] { kx_control.sysop_next = 1; }},
      {"ANSI", [] { kx_control.caller_ansi = !kx_control.caller_ansi; }},
      {"AVATAR", [] { kx_control.caller_avatar = !kx_control.caller_avatar; }},
      {"keyboard off", [] { kx_control.caller_keyboard_on = 0; }},
      {"wants chat", [] { kx_control.caller_wants_chat = 1; }},
      {"minutes taken away", [] { kx_control.caller_minutes_left -= 5; }},
  };
  static int refreshes = 0;
  for (const auto& c : cases) {
    // Each case starts from a fresh fixture, so a field changed by the one before cannot cause or
    // hide a refresh.
    TearDown();
    SetUp();
    // Code 10 is the refresh; calls with other codes add 0.
    kx_control.active_status_drawer = [](uint8_t code) { refreshes += code == 10; };
    kx_control.inactivity_seconds = 0;
    refreshes = 0;
    // One second is too early for the timed refresh, so this step only lets the kernel take note
    // of the fields as they are.
    step_at(1);
    ASSERT_EQ(refreshes, 0) << c.name;
    c.change();
    // The clock has not moved since the last step, so only the changed field can bring this
    // refresh.
    step_at(1);
    EXPECT_EQ(refreshes, 1) << c.name;
    // Still short of the timed refresh: a second one here would mean that the change was not noted
    // as shown.
    step_at(2);
    EXPECT_EQ(refreshes, 1) << c.name << ": once";
  }
}

TEST_F(StatusLine, TheKernelRefreshesEveryFewSecondsAndAtEachMinute) {
  std::vector<int> codes;
  static std::vector<int>* seen = nullptr;
  seen = &codes;
  kx_control.active_status_drawer = [](uint8_t code) { seen->push_back(code); };
  kx_control.inactivity_seconds = 0;
  // A refresh comes once more than three seconds have passed: none at 3 but one at 4, none at 7
  // but one at 8. The step at 60 is both overdue and a new minute, and still gives one, not two.
  static const struct {
    int64_t at;
    size_t refreshes;
  } steps[] = {{1, 0}, {3, 0}, {4, 1}, {5, 1}, {7, 1}, {8, 2}, {60, 3}};
  for (const auto& s : steps) {
    step_at(s.at);
    EXPECT_EQ(codes.size(), s.refreshes) << "at " << s.at;
  }
  for (int code : codes) EXPECT_EQ(code, 10);
  seen = nullptr;
}

TEST_F(StatusLine, TheScreenStateComesBackAsSaved) {
  // Window, attribute and cursor all differ from the values set after the save, so a part that is
  // not restored shows up in the comparison.
  phys_set_window(3, 4, 70, 20);
  phys_set_attribute(0x2F);
  phys_move_cursor(6, 7);
  const phys_text_info before = state();
  kx_save_screen_state();
  phys_set_window(1, 1, 80, 25);
  phys_set_attribute(7);
  phys_move_cursor(1, 1);
  kx_restore_screen_state();
  const phys_text_info after = state();
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST_F(StatusLine, StartingTheDrawerSetsTheSysopKeys) {
  // Cleared beforehand, so the values checked below can only come from the drawer's start call,
  // code 20.
  kx_control.hangup_key = 0;
  kx_control.status_page_keys[0] = 0;
  kx_control.paging_status_page = 0;
  kestrix::builtin_status_drawer(20);
  EXPECT_EQ(kx_control.hangup_key, 0x2300);
  // The index is the page number: F1 brings page 0 and F10 page 8.
  EXPECT_EQ(kx_control.status_page_keys[0], 0x3B00);
  EXPECT_EQ(kx_control.status_page_keys[8], 0x4400);
  EXPECT_EQ(kx_control.paging_status_page, 0xFF);
}

}  // namespace

namespace {

// The flags page 0 shows, as bits of one number.
void set_status_flags(unsigned bits, int16_t minutes) {
  kx_control.caller_ansi = bits & 1;
  kx_control.caller_avatar = (bits >> 1) & 1;
  kx_control.sysop_next = (bits >> 2) & 1;
  kx_control.caller_wants_chat = (bits >> 3) & 1;
  // Bit 4 is inverted, so that a set bit puts an item on the line in all five cases. For example
  // 21, binary 10101, shows ANSI, sysop next and the keyboard alert.
  kx_control.caller_keyboard_on = !((bits >> 4) & 1);
  kx_control.caller_minutes_left = minutes;
}

}  // namespace

// Drawing and refreshing go by one table of items: whatever page 0 showed
// before, a refresh leaves the cells a fresh drawing of the new state would.
TEST_F(StatusLine, ARefreshLeavesTheCellsAFreshDrawWould) {
  ann_lee();
  // Rows 24 and 25, glyph and attribute of each cell.
  const auto status_cells = [this] {
    // 2 rows * 80 columns * 2 bytes give 320 bytes to compare.
    std::string cells;
    for (int row = 24; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column) {
        cells += static_cast<char>(glyph(column, row));
        cells += static_cast<char>(attribute(column, row));
      }
    return cells;
  };
  // 32 states before and 32 after make 1024 pairs, those with no flag changed included.
  constexpr unsigned kCombinations = 1u << 5;
  for (unsigned before = 0; before < kCombinations; ++before) {
    for (unsigned after = 0; after < kCombinations; ++after) {
      // The target state is drawn afresh first, as the picture to match. Then the old state is
      // drawn and only refreshed to the target. The minutes go from 45 to 44, so even a pair with
      // equal flags has something to update.
      set_status_flags(after, 44);
      redraw();
      const std::string fresh = status_cells();
      set_status_flags(before, 45);
      redraw();
      set_status_flags(after, 44);
      kestrix::kernel::refresh_status_items(fake.clock.seconds());
      ASSERT_EQ(status_cells(), fresh) << "from flags " << before << " to " << after;
    }
  }
}
