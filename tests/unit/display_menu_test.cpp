// Hot-key menus: a display that a menu key ends, and the caller's choice.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "door/term/display.h"
#include "door/term/display_internal.h"
#include "emulator_test_fixture.h"
#include "files_test_support.h"

namespace {

using emulator_test::EmulatorTest;
using emulator_test::on_step;
using emulator_test::steps;

// Shows a menu of 30 numbered lines, more than the 25 rows hold. After a full display the cursor
// is on row 25 and rows 1 to 24 hold M07 to M30.
class DisplayMenu : public EmulatorTest {
 protected:
  void SetUp() override {
    EmulatorTest::SetUp();
    // A page prompt would stop the display halfway and could take the keys meant for the menu.
    kx_control.more_prompts_on = 0;
    std::string lines;
    for (int i = 1; i <= 30; ++i) {
      char line[8];
      std::snprintf(line, sizeof line, "M%02d\r\n", i);
      lines += line;
    }
    dir_.write("MENU.ASC", lines);
  }
  std::string menu() const { return dir_.path("MENU"); }

  // Types `keys` once the line "Mnn" with this number has been drawn.
  void type_after_line(int line, const std::string& keys) {
    typed_ = false;
    on_step = [this, line, keys] {
      // Every line ends in CR LF, so the newest one is in the row above the cursor; on row 1 there
      // is none. The check for 'M' comes first, so that std::stoi is given digits.
      const int row = cursor().second;
      if (typed_ || row == 1 || glyph(1, row - 1) != 'M') return;
      if (std::stoi(text(row - 1, 2, 3)) < line) return;
      // Set before the keys are pushed, so they are typed once although the hook runs at later
      // steps too.
      typed_ = true;
      for (unsigned char key : keys) fake.keyboard.push(key);
    };
  }
  static int lines_drawn() {
    int count = 0;
    for (int row = 1; row <= 25; ++row) count += glyph(1, row) == 'M';
    return count;
  }

  files_test::TempDir dir_;
  bool typed_ = false;
};

TEST_F(DisplayMenu, AHotKeyEndsTheDisplayAndIsTheChoice) {
  // The result is spelled as in the list, so "A" typed against "aBq" gives 'a'. Of "xbq" the x is
  // dropped, b is the choice and q stays in the input for whoever reads next.
  static const struct {
    const char* name;
    const char* hot_keys;
    const char* typed;
    uint8_t wait;
    char result;
    bool ended_early;
    const char* input_left;
  } cases[] = {
      {"q ends the menu ABQ", "ABQ", "q", 0, 'Q', true, ""},
      {"as written in the list", "aBq", "A", 0, 'a', true, ""},
      {"other keys are dropped", "ABQ", "xyz", 0, 0, false, ""},
      {"the first hot key among others; the rest waits", "ABQ", "xbq", 0, 'B', true, "q"},
      {"with wait, a hot key during the display", "ABQ", "b", 1, 'B', true, ""},
  };
  for (const auto& c : cases) {
    phys_setup();
    type_after_line(5, c.typed);
    EXPECT_EQ(kx_show_menu(menu().c_str(), c.hot_keys, c.wait), c.result) << c.name;
    on_step = nullptr;
    EXPECT_EQ(lines_drawn() < 10, c.ended_early) << c.name << ": " << lines_drawn() << " lines";
    EXPECT_EQ(take_input(), c.input_left) << c.name;
    EXPECT_EQ(kestrix::display::hot_key_list, nullptr) << c.name;
  }
}

TEST_F(DisplayMenu, WithWaitTheChoiceIsReadAfterTheDisplay) {
  // Typed once the display has run its course: read by the choice, not as
  // a hot key.
  bool typed = false;
  // M30 can be on the screen before the display call has finished, so the keys wait until the step
  // count is more than 8 past that sight.
  int seen_last_at = 0;
  on_step = [&] {
    if (typed) return;
    if (seen_last_at == 0 && text(24, 1, 3) == "M30") seen_last_at = steps;
    if (seen_last_at != 0 && steps > seen_last_at + 8) {
      typed = true;
      for (unsigned char key : std::string("xq")) fake.keyboard.push(key);
    }
  };
  EXPECT_EQ(kx_show_menu(menu().c_str(), "ABQ", 1), 'Q');
  // Proves that 'Q' was read by the wait after the display and not caught as a hot key during it.
  EXPECT_EQ(kestrix::display::hot_key_pressed, 0);
  EXPECT_EQ(text(24, 1, 3), "M30");
}

TEST_F(DisplayMenu, NoFileOrNoListGivesZero) {
  // Wait is on in this call and the next, yet no key is typed: both errors must return at once and
  // not wait for a choice.
  EXPECT_EQ(kx_show_menu(dir_.path("NOPE").c_str(), "ABQ", 1), 0);
  EXPECT_EQ(kx_control.last_error, KX_ERR_FILE_NOT_FOUND);
  EXPECT_EQ(kestrix::display::hot_key_list, nullptr);

  kx_control.last_error = 0;
  EXPECT_EQ(kx_show_menu(menu().c_str(), nullptr, 1), 0);
  EXPECT_EQ(kx_control.last_error, KX_ERR_NULL_PARAMETER);
  EXPECT_EQ(text(1, 1, 3), "   ");  // nothing shown
}

TEST_F(DisplayMenu, WithoutWaitAndWithoutAKeyTheResultIsZero) {
  EXPECT_EQ(kx_show_menu(menu().c_str(), "ABQ", 0), 0);
  EXPECT_EQ(text(24, 1, 3), "M30");
}

}  // namespace
