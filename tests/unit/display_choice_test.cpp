// Which display file kx_show_file picks for the caller's terminal, and what
// it does when there is none.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/term/display.h"
#include "emulator_test_fixture.h"
#include "files_test_support.h"

namespace {

using emulator_test::EmulatorTest;

class DisplayChoice : public EmulatorTest {
 protected:
  // Each file holds its own extension as its text, so the screen tells
  // which one was shown.
  void make(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      dir_.write(name, name.substr(name.rfind('.') + 1) + "\r\n");
    }
  }
  std::string path(const std::string& name) const { return dir_.path(name); }

  files_test::TempDir dir_;
};

TEST_F(DisplayChoice, TheRichestKindTheCallerCanShowIsChosen) {
  struct Flags {
    uint8_t rip, avatar, ansi;
  };
  static const struct {
    const char* name;
    std::vector<std::string> files;
    Flags caller;
    const char* shown;  // null: nothing found
  } cases[] = {
      {"ANSI caller, ANS and ASC", {"MENU.ASC", "MENU.ANS"}, {0, 0, 1}, "ANS"},
      {"plain caller, ANS and ASC", {"MENU.ASC", "MENU.ANS"}, {0, 0, 0}, "ASC"},
      {"ANSI caller, only AVT", {"MENU.AVT"}, {0, 0, 1}, nullptr},
      {"AVATAR caller, AVT and ANS", {"MENU.AVT", "MENU.ANS"}, {0, 1, 1}, "AVT"},
      {"AVATAR caller without ANSI, ANS only", {"MENU.ANS", "MENU.ASC"}, {0, 1, 0}, "ASC"},
      {"RIP caller, RIP and ANS: ANS locally", {"MENU.RIP", "MENU.ANS"}, {1, 0, 1}, "ANS"},
      {"ANSI caller ignores RIP", {"MENU.RIP", "MENU.ASC"}, {0, 0, 1}, "ASC"},
      {"lower-case names on disk", {"menu.ans"}, {0, 0, 1}, "ans"},
      {"no file at all", {}, {1, 1, 1}, nullptr},
  };
  for (const auto& c : cases) {
    files_test::TempDir dir;
    for (const std::string& name : c.files) {
      dir.write(name, name.substr(name.rfind('.') + 1) + "\r\n");
    }
    kx_control.caller_rip = c.caller.rip;
    kx_control.caller_avatar = c.caller.avatar;
    kx_control.caller_ansi = c.caller.ansi;
    kx_control.last_error = 0;
    phys_setup();

    const uint16_t result = kx_show_file(dir.path("MENU").c_str());

    if (c.shown == nullptr) {
      EXPECT_EQ(result, 0) << c.name;
      EXPECT_EQ(kx_control.last_error, KX_ERR_FILE_NOT_FOUND) << c.name;
      EXPECT_EQ(text(1, 1, 3), "   ") << c.name;
    } else {
      EXPECT_EQ(result, 1) << c.name;
      EXPECT_EQ(text(1, 1, 3), c.shown) << c.name;
    }
  }
}

TEST_F(DisplayChoice, ANameWithAnExtensionIsOpenedAsItStands) {
  make({"MENU.TXT", "MENU.TXT.ANS", "MENU.ANS"});
  kx_control.caller_ansi = 0;
  EXPECT_EQ(kx_show_file(path("MENU.TXT").c_str()), 1);
  EXPECT_EQ(text(1, 1, 4), "TXT ");

  kx_control.last_error = 0;
  EXPECT_EQ(kx_show_file(path("MISSING.TXT").c_str()), 0);
  EXPECT_EQ(kx_control.last_error, KX_ERR_FILE_NOT_FOUND);
}

// A full stop in a directory's name is not an extension: "./art/MENU" and
// "ART.DIR\MENU" are still searched kind by kind.
TEST_F(DisplayChoice, AFullStopInADirectoryIsNoExtension) {
  dir_.make_dir("art.d");
  dir_.write("art.d/MENU.ANS", "ANS\r\n");
  EXPECT_EQ(kx_show_file(path("art.d/MENU").c_str()), 1);
  EXPECT_EQ(text(1, 1, 3), "ANS");
}

TEST_F(DisplayChoice, ANullNameIsRefused) {
  EXPECT_EQ(kx_show_file(nullptr), 0);
  EXPECT_EQ(kx_control.last_error, KX_ERR_NULL_PARAMETER);
}

// Every file starts from the emulator's first state: a sequence left open
// by one file does not swallow the next file's text.
TEST_F(DisplayChoice, EachFileStartsWithTheEmulatorReset) {
  dir_.write("CUT.ASC", "\x1b[1;");
  dir_.write("NEXT.ASC", "ok\r\n");
  kx_control.caller_ansi = 0;
  ASSERT_EQ(kx_show_file(path("CUT").c_str()), 1);
  ASSERT_EQ(kx_show_file(path("NEXT").c_str()), 1);
  EXPECT_EQ(text(1, 1, 2), "ok");
}

// The SAUCE record (and its comments) stays off the screen; a Ctrl-Z that
// is an AVATAR repeat count stays a count.
TEST_F(DisplayChoice, TheSauceRecordIsNotShown) {
  std::string sauce = "SAUCE00" + std::string(97, 'S') + '\x01' + std::string(23, '\0');
  const std::string comment = "COMNT" + std::string(64, 'c');
  dir_.write("LOGO.AVT", std::string("\x19-\x1a|\r\n\x1a") + comment + sauce);
  kx_control.caller_avatar = 1;
  EXPECT_EQ(kx_show_file(path("LOGO").c_str()), 1);
  EXPECT_EQ(text(1, 1, 28), std::string(26, '-') + "| ");
  EXPECT_EQ(text(2), std::string(80, ' '));
  EXPECT_EQ(cursor(), std::make_pair(1, 2));
}

}  // namespace
