// Real display files from BBS packages through kx_show_file on the local
// screen: all of them without a fault, and three of them cell by cell.
//
// The pinned cells were checked by eye: each file was shown with
// tests/tools/show_art in an 80 x 25 tmux pane and the capture (with its
// colours) compared with the art itself, the matrix picture and its logo,
// the file-search help box, and the welcome logo whose seventh line runs
// over two rows. The texts below are that capture, code page 437 as the
// console shows it; trailing blanks are left out as tmux leaves them out.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "door/term/display.h"
#include "emulator_test_fixture.h"

namespace {

using emulator_test::EmulatorTest;

const std::filesystem::path kArt = std::filesystem::path(KESTRIX_TEST_DATA) / "art";

class DisplayArt : public EmulatorTest {
 protected:
  void SetUp() override {
    EmulatorTest::SetUp();
    kx_control.more_prompts_on = 0;  // the whole file, as the tool shows it
  }
};

TEST_F(DisplayArt, EveryFileIsShown) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kArt)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name == "SOURCES.md" || name[0] == '.') continue;
    files.push_back(entry.path());
  }
  ASSERT_EQ(files.size(), 12u);
  for (const auto& file : files) {
    phys_setup();
    kx_control.current_attribute = -1;
    EXPECT_EQ(kx_show_file(file.c_str()), 1) << file;
    EXPECT_LE(phys_column, 79) << file;
    EXPECT_LE(phys_row, 24) << file;
  }
}

struct Row {
  int row;
  const char* text;  // from column 1, as the console shows it
};
struct Cell {
  int column, row;
  uint8_t attribute;
};
struct Art {
  const char* file;
  std::vector<Row> rows;
  std::vector<Cell> cells;
  int cursor_column, cursor_row;
};

TEST_F(DisplayArt, PinnedCellsMatchWhatWasCheckedByEye) {
  const Art cases[] = {
      // The matrix screen: a blank first line, 23 rows of art, the cursor
      // on row 25 after the last line feed. Cursor-forward gaps, the SAUCE
      // record gone (row 25 is blank).
      {"enigma/luciano_blocktronics/MATRIX.ANS",
       {{1, ""},
        {2, " ▄▀▄█████▄▄▄█▀▀▄▄█▄ ▄▀▄▀     ▄▄     ▄         ▄         ▀▄ █▀▄▄▄▄▀█▄▄█████▀▄▄▄▄"},
        {16, "  █  ░     █          ▄▄▄ ▀▄ ▀█▀▀▄▀▌▐█ █▌▐▄▀▀▀▀▄  ▀ ▄▄▄        %VM1%VM1      █▀"},
        {24, " ▀███▀▄ ▄      ▀▀   ▀▀     ▀▀  ▀     ▄▄▀    ▀     ▀ ▀   ▀▀      ▀       ▄▀▄▀▄█▀"},
        {25, ""}},
       {{1, 2, 0x00}, {2, 2, 0x0A}, {3, 2, 0x2A}, {5, 2, 0x0A}, {40, 10, 0x7F}, {64, 16, 0x03},
        {68, 16, 0x0B}, {2, 24, 0x02}},
       1, 25},
      // The file-search help: each long line is broken as ESC[s LF ESC[u,
      // which must leave the text where it was; the sides are the "││"
      // pairs that wrap from column 80 to column 1.
      {"wwiv/gfiles/lpsearch.ans",
       {{1, "┌──────────────────────────────────────────────────────────────────────────────┐"},
        {2, "│ Option [A] searches for a specific filename.  Wildcards (*,?) are okay, but  │"},
        {3,
         "│ must match, e.g. \"WILD\" will NOT find \"WILDCAT.ZIP\" but \"WILD*\" will!        │"},
        {13,
         "│ rip & !description <- show \"rip\" but skip if the full word is \"description\". │"},
        {14, "└──────────────────────────────────────────────────────────────────────────────┘"},
        {15, ""}},
       {{1, 1, 0x09}, {1, 2, 0x09}, {3, 2, 0x0E}, {32, 3, 0x0C}, {44, 3, 0x0E}, {80, 3, 0x09},
        {1, 14, 0x09}},
       1, 18},
      // The welcome logo: line 7 is 159 columns wide and lands on rows 7
      // and 8; bare line feeds start each row at column 1; the Ctrl-Z at
      // the file's end is not drawn on row 20.
      {"enigma/general/WELCOME1.ANS",
       {{6, "  ████▓▓▀     ▓▓▒▒░░░██░ ░░░░▌        ▒▒▒▓▓  ▓▓▒▒░░ ░▒▒▒░░░          ░▒▒▓▓█▌"},
        {7, "░░▓█▓▓▒░░░░ ░  ▀▀▀░░██▄▐░░░░▒▒░░ ░░ ░░ ░░▒▒ ▐ ░▒░░░░▐ ░░░░░░░ ░░ ░ ░░░░░▒▒▓░░"},
        {8, " ░▐▓▒▒░░ ▄▄             ░░▒▒▓█      ▐▒▒░░░    ░░░▒▒ ▐░░░░▒▌      ▄  ▐█ ░░▒▒"},
        {16, "dangermouse ░░                                          █▓████       █▓█▓█  ░"},
        {20, ""}},
       {{1, 7, 0x0F}, {79, 8, 0x0F}, {33, 15, 0x0F}, {1, 16, 0x08}},
       1, 20},
  };
  for (const Art& art : cases) {
    phys_setup();
    kx_control.current_attribute = -1;
    ASSERT_EQ(kx_show_file((kArt / art.file).c_str()), 1) << art.file;
    for (const Row& row : art.rows) {
      // What tmux shows: the row up to its last non-blank cell.
      std::string cells = shown(row.row, 1, 80);
      cells.erase(cells.find_last_not_of(' ') + 1);
      EXPECT_EQ(cells, row.text) << art.file << " row " << row.row;
    }
    for (const Cell& cell : art.cells) {
      EXPECT_EQ(attribute(cell.column, cell.row), cell.attribute)
          << art.file << " cell " << cell.column << "," << cell.row;
    }
    EXPECT_EQ(cursor(), std::make_pair(art.cursor_column, art.cursor_row)) << art.file;
  }
}

}  // namespace
