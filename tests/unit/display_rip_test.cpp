// RIP files: the window that tells the sysop a RIP file is being sent, and
// the text companion that the local screen shows instead.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>

#include "door/scrn/screen_internal.h"
#include "door/term/display.h"
#include "door/term/display_internal.h"
#include "emulator_test_fixture.h"
#include "files_test_support.h"

namespace {

using emulator_test::EmulatorTest;
using emulator_test::on_step;

// Shows RIP files through kx_show_file and works the window alone through open_rip_window and
// close_rip_window, then reads the local screen back cell by cell. The fixture fills each row with
// its own letter, A on row 1 to Y on row 25, so a cell that was covered or not put back stands
// out. Tests that must see the window during sending look from on_step, because it is gone again
// when kx_show_file returns. The title is 20 characters long, its two frame glyphs included.
const std::string kTitle = "\xB4 Sending RIP File \xC3";

// The format must take exactly one int: "R%02d" with a count of 2 gives R01R02. A formatted line
// of more than 31 characters would be cut and lose its line end.
std::string numbered_lines(const char* format, int count) {
  std::string lines;
  for (int i = 1; i <= count; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, format, i);
    lines += line;
  }
  return lines;
}

class DisplayRip : public EmulatorTest {
 protected:
  void SetUp() override {
    EmulatorTest::SetUp();
    // With this set, a name given without an extension finds the .RIP file.
    kx_control.caller_rip = 1;
    kx_control.caller_ansi = 1;
    kx_control.caller_screen_rows = 10;  // pausing would come early if it were on
    letter_rows();
  }
  void TearDown() override {
    // One test swaps in an allocator that fails. Putting the default back here works even when an
    // assertion ends that test early, so later tests can open windows again.
    kestrix::scrn::allocate_cells = kestrix::scrn::allocate_cells_default;
    EmulatorTest::TearDown();
  }

  // The box's corners, title and name as the geometry says.
  void expect_window(int left, int right, const std::string& name, const std::string& where) {
    EXPECT_EQ(glyph(left, 10), 0xD6) << where;
    EXPECT_EQ(glyph(right, 10), 0xB7) << where;
    EXPECT_EQ(glyph(left, 14), 0xD3) << where;
    EXPECT_EQ(glyph(right, 14), 0xBD) << where;
    EXPECT_EQ(glyph(left, 12), 0xBA) << where;
    EXPECT_EQ(glyph(right, 12), 0xBA) << where;
    // A box that starts in column 1 has no cell to its left to look at.
    if (left > 1) {
      EXPECT_EQ(glyph(left - 1, 12), 'L') << where << ": the box is no wider";
    }
    EXPECT_EQ(attribute(left, 10), 0x19) << where;
    const int inner = right - left - 1;
    // The title is centred between the side bars. For the box from 24 to 57, inner is 32 and (32 -
    // 20) / 2 = 6, so the title starts in column 31.
    const int title_column = left + 1 + (inner - static_cast<int>(kTitle.size())) / 2;
    EXPECT_EQ(text(10, title_column, title_column + static_cast<int>(kTitle.size()) - 1), kTitle)
        << where;
    // The name is centred on column 40: 30 characters start at 40 - 14 = 26 and end at 55, which
    // leaves one blank inside each bar of the box from 24 to 57.
    const int name_column = 40 - (static_cast<int>(name.size()) - 1) / 2;
    const int name_end = name_column + static_cast<int>(name.size()) - 1;
    EXPECT_EQ(text(12, name_column, name_end), name) << where;
    EXPECT_EQ(attribute(name_column, 12), 0x19) << where;
  }

  files_test::TempDir dir_;
};

// The inside is the name's length plus 2, but at least 22. So 76 characters fill the 80 columns,
// and a longer name becomes "..." and its last 73 characters, again 76. Names are shown in
// capitals.
TEST_F(DisplayRip, TheWindowFitsTheName) {
  const std::string long_name(200, 'x');
  static const struct {
    const char* name;
    std::string file_name;
    std::string shown;
    int left, right;
  } cases[] = {
      {"short name, narrowest box", "intro.rip", "INTRO.RIP", 29, 52},
      {"19 characters", "c:\\bbs\\art\\menu.rip", "C:\\BBS\\ART\\MENU.RIP", 29, 52},
      {"30 characters", std::string(26, 'a') + ".RIP", std::string(26, 'A') + ".RIP", 24, 57},
      {"76 characters in full", std::string(72, 'b') + ".RIP", std::string(72, 'B') + ".RIP", 1,
       80},
      {"77 characters: the last 73", "c" + std::string(72, 'd') + ".RIP",
       "..." + std::string(69, 'D') + ".RIP", 1, 80},
      {"200 characters", long_name, "..." + std::string(73, 'X'), 1, 80},
  };
  for (const auto& c : cases) {
    // Fresh letters for each case, so that a box left by the case before cannot pass for this one.
    letter_rows();
    phys_set_attribute(0x1E);
    phys_move_cursor(7, 3);
    kestrix::display::RipWindow window;
    ASSERT_TRUE(kestrix::display::open_rip_window(c.file_name.c_str(), &window)) << c.name;
    EXPECT_EQ(window.left, c.left) << c.name;
    EXPECT_EQ(window.right, c.right) << c.name;
    expect_window(c.left, c.right, c.shown, c.name);
    // The door's screen goes on where it was, with the cursor hidden.
    EXPECT_EQ(cursor(), std::make_pair(7, 3)) << c.name;
    EXPECT_EQ(phys_attribute, 0x1E) << c.name;
    EXPECT_EQ(phys_tracking, 0) << c.name;

    // Closing must put back the covered cells, not blanks: rows 10 and 12 have to be full rows of
    // J and L again.
    kestrix::display::close_rip_window(&window);
    EXPECT_EQ(text(10, 1, 80), std::string(80, 'J')) << c.name;
    EXPECT_EQ(text(12, 1, 80), std::string(80, 'L')) << c.name;
    EXPECT_EQ(phys_tracking, 1) << c.name;
    EXPECT_EQ(cursor(), std::make_pair(7, 3)) << c.name;
  }
}

TEST_F(DisplayRip, ARipFileAloneShowsTheWindowWhileItIsSent) {
  dir_.write("INTRO.RIP", numbered_lines("!|R%02d\r\n", 40));
  int steps_with_window = 0;
  // The comparison counts as 0 or 1, so this adds up the steps at which row 10 held the title.
  on_step = [&] { steps_with_window += text(10).find(kTitle) != std::string::npos; };

  EXPECT_EQ(kx_show_file(dir_.path("INTRO").c_str()), 1);
  on_step = nullptr;
  // More steps than the file has lines: the window has to stay up during the sending, not flash
  // once.
  EXPECT_GT(steps_with_window, 40);
  // Gone afterwards, and nothing of the RIP lines reached the local screen.
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(text(row), std::string(80, static_cast<char>('A' + row - 1))) << "row " << row;
  }
  EXPECT_EQ(phys_tracking, 1);
}

TEST_F(DisplayRip, TheWindowShowsTheNameAsOpened) {
  dir_.write("INTRO.RIP", "!|c00\r\n");
  std::string shown_name = dir_.path("INTRO.RIP");
  // The window shows names in capitals. toupper needs the unsigned value, as a negative char is
  // undefined for it.
  for (char& ch : shown_name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  bool seen = false;
  on_step = [&] { seen = seen || text(12).find(shown_name) != std::string::npos; };
  EXPECT_EQ(kx_show_file(dir_.path("INTRO").c_str()), 1);
  EXPECT_TRUE(seen);

  // Named with its extension it is a RIP file too, whatever the caller.
  seen = false;
  kx_control.caller_rip = 0;
  EXPECT_EQ(kx_show_file(dir_.path("INTRO.RIP").c_str()), 1);
  EXPECT_TRUE(seen);
}

// With an .ANS file beside the .RIP file the local screen draws the text and no window opens. The
// two files have different lengths so that each in turn runs out first.
TEST_F(DisplayRip, TheCompanionIsShownLocallyWithoutPausing) {
  static const struct {
    const char* name;
    int rip_lines, text_lines;
  } cases[] = {
      {"companion ends first", 40, 3},
      {"RIP file ends first: the rest of the companion is drawn", 2, 5},
  };
  for (const auto& c : cases) {
    files_test::TempDir dir;
    dir.write("INTRO.RIP", numbered_lines("!|R%02d\r\n", c.rip_lines));
    dir.write("INTRO.ANS", numbered_lines("\x1b[1mA%02d\r\n", c.text_lines));
    phys_setup();
    bool window_seen = false;
    bool prompt_seen = false;
    on_step = [&] {
      window_seen = window_seen || text(10).find(kTitle) != std::string::npos;
      // phys_row counts from 0 and text() from 1.
      prompt_seen = prompt_seen || text(phys_row + 1).find("Continue?") != std::string::npos;
    };
    EXPECT_EQ(kx_show_file(dir.path("INTRO").c_str()), 1) << c.name;
    on_step = nullptr;
    EXPECT_FALSE(window_seen) << c.name;
    EXPECT_FALSE(prompt_seen) << c.name;
    for (int line = 1; line <= c.text_lines; ++line) {
      char expected[16];
      std::snprintf(expected, sizeof expected, "A%02d", line);
      EXPECT_EQ(text(line, 1, 3), expected) << c.name << " line " << line;
      // The sequence ESC[1m turns the normal 0x07 into bright 0x0F, so the companion's ANSI codes
      // were acted on, not drawn.
      EXPECT_EQ(attribute(1, line), 0x0F) << c.name << " line " << line;
    }
    // The row below the companion's last line is still blank, so no RIP line was drawn after it.
    EXPECT_EQ(text(c.text_lines + 1, 1, 3), "   ") << c.name;
  }
}

TEST_F(DisplayRip, WithoutMemoryForTheWindowNothingIsShown) {
  dir_.write("INTRO.RIP", "!|c00\r\n");
  // Every request for cells now fails. The file is then refused with 0 before the screen or the
  // cursor has changed.
  kestrix::scrn::allocate_cells = [](size_t) -> uint8_t* { return nullptr; };
  EXPECT_EQ(kx_show_file(dir_.path("INTRO").c_str()), 0);
  EXPECT_EQ(text(10), std::string(80, 'J'));
  EXPECT_EQ(phys_tracking, 1);
}

// An application's own title longer than the box would break the frame; it
// is cut to fit.
TEST_F(DisplayRip, ALongTitleIsCutToTheBox) {
  kx_control.rip_window_title = "A title far too long for the narrowest box";
  kestrix::display::RipWindow window;
  ASSERT_TRUE(kestrix::display::open_rip_window("X.RIP", &window));
  // The narrowest box has 22 cells inside, so the title is cut after "long f". The literal is
  // split after \xD6 because the A that follows is a hex digit and would join the escape.
  EXPECT_EQ(text(10, 29, 52), "\xD6" "A title far too long f" "\xB7");
  kestrix::display::close_rip_window(&window);
}

}  // namespace
