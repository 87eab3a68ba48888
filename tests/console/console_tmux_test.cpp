// The sysop's console on a real terminal: the console driver runs in a tmux
// pane; keys go in with send-keys, the screen comes back with capture-pane,
// and the pane's shell tells whether the terminal was put back.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pane_capture.h"
#include "tmux_pane.h"

namespace console_test {
namespace {

const std::vector<std::string> kUtf8Terminal = {"TERM=xterm-256color", "LANG=C.UTF-8"};
// LC_ALL overrides LANG and the other LC_ variables, so the C locale holds whatever else the
// environment sets.
const std::vector<std::string> kAsciiTerminal = {"TERM=xterm-256color", "LC_ALL=C"};

// Indexed by the PC colour, where bit 0 is blue and bit 2 is red; ANSI has these two the other way
// round. PC 1 (blue) becomes 4, PC 4 (red) becomes 1, and PC 3 (cyan) becomes 6.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream stream(text);
  std::string line;
  while (std::getline(stream, line)) lines.push_back(line);
  return lines;
}

// Compares whole lines, so that a search for EXITED-1 would not be satisfied by EXITED-143, nor by
// the echoed command line that contains EXITED-$?.
bool contains_line(const std::string& capture, const std::string& wanted) {
  for (const std::string& line : lines_of(capture)) {
    if (line == wanted) return true;
  }
  return false;
}

// Uses the same format as the driver's key log, so codes can be compared as text: 0x11B gives
// "011B".
std::string hex4(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

// Gives each test a driver running in a pane. start_driver() has to come first, because it sets
// the pane_ and log_ that the other helpers read. Screen and log change at their own pace, so the
// helpers poll with wait_until() instead of looking once.
class ConsoleOnTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a machine without tmux reports
    // a failure, not a skipped test.
    ASSERT_TRUE(tmux_available()) << "tmux is not installed (scripts/install-packages installs it)";
  }

  // Runs the driver in a fresh pane and waits until it is ready and, unless
  // it is to stay headless, has drawn its page.
  void start_driver(int columns, int rows, const std::vector<std::string>& environment, bool drawn = true) {
    // The new pane is built before the assignment destroys the old one, so a test that calls this
    // in a loop has both for a moment.
    pane_ = std::make_unique<TmuxPane>(columns, rows, environment);
    ASSERT_TRUE(pane_->started()) << "tmux did not start a session";
    log_ = pane_->directory() + "/keys.log";
    // The shell outlives the driver and prints its exit status, which wait_for_exit() looks for.
    // The core size limit of 0 keeps the SIGABRT case from leaving a core file behind.
    pane_->type(std::string("ulimit -c 0; '") + KESTRIX_CONSOLE_DRIVER + "' '" + log_ + "'; echo EXITED-$?");
    pane_->press("Enter");
    // The driver logs its ready line after drawing and refreshing, but the pane may show the page
    // later, so both are awaited. A failed ASSERT leaves only this function; the calling test goes
    // on unless it checks HasFatalFailure().
    ASSERT_TRUE(wait_until([&] {
      return !log_lines().empty() && (!drawn || pane_->capture(false).find("Kestrix console test") != std::string::npos);
    })) << "the driver never came up:\n"
        << pane_->capture(false);
  }

  // Opens the log afresh on each call, so polling sees what the driver has flushed since. A file
  // that does not exist yet gives an empty vector, which start_driver() takes as not ready.
  std::vector<std::string> log_lines() {
    std::ifstream file(log_);
    std::stringstream text;
    text << file.rdbuf();
    return lines_of(text.str());
  }

  // Expects the ready line first in the log: for "ready 1234" it skips six characters and converts
  // the rest.
  int driver_pid() {
    const std::vector<std::string> lines = log_lines();
    return lines.empty() ? -1 : std::atoi(lines[0].c_str() + std::strlen("ready "));
  }

  void wait_for_exit(int status) {
    const std::string wanted = "EXITED-" + std::to_string(status);
    ASSERT_TRUE(wait_until([&] { return contains_line(pane_->capture(false, 60), wanted); }))
        << "no " << wanted << " in:\n"
        << pane_->capture(false, 60);
  }

  // What stty says about canonical input and echo, asked in the pane. The
  // answer ends in "<42>", which the typed command itself does not contain.
  std::string terminal_modes() {
    // The first tr puts each word on its own line, and grep -x keeps whole words only, so echoe
    // and echok drop out. The "--" stops grep from taking the pattern's leading dash as an option.
    // A restored terminal yields "icanon echo <42>", a raw one "-icanon -echo <42>".
    pane_->type("stty -a|tr -s ' ;' '\\n\\n'|grep -xE -- '-?(icanon|echo)'|tr '\\n' ' ';echo \"<$((6*7))>\"");
    pane_->press("Enter");
    std::string modes;
    // The result of the wait is not examined: after a time-out modes is still empty, and the
    // caller's comparison fails on that.
    wait_until([&] {
      for (const std::string& line : lines_of(pane_->capture(false, 60))) {
        if (line.ends_with("<42>")) modes = line;
      }
      return !modes.empty();
    });
    return modes;
  }

  std::unique_ptr<TmuxPane> pane_;
  std::string log_;
};

// Expects the cells from row, column to show `text` in the colours of the
// PC attribute. Blanks are not checked for colour: tmux leaves the
// foreground of a blank unsaid.
void expect_cells(const PaneRows& rows, const char* name, int row, int column, const std::string& text,
                  uint8_t attribute) {
  // Cells are counted by character, not by byte: "╓───────" fills 8 cells but takes 24 bytes.
  const int length = utf8_length(text);
  EXPECT_EQ(text_at(rows, row, column, length), text) << name;
  for (int i = 0; i < length; ++i) {
    const PaneCell cell = cell_at(rows, row, column + i);
    if (cell.ch == U' ') continue;
    // Bits 0-2 are the foreground colour, bit 3 adds brightness, bits 4-6 are the background and
    // bit 7 is blink. For 0x1E the foreground is kAnsiOfPc[6] + 8 = 11 and the background is
    // kAnsiOfPc[1] = 4, without blink.
    EXPECT_EQ(cell.foreground, kAnsiOfPc[attribute & 7] + (attribute & 8)) << name << " cell " << i;
    EXPECT_EQ(cell.background, kAnsiOfPc[(attribute >> 4) & 7]) << name << " cell " << i;
    EXPECT_EQ(cell.blink, (attribute & 0x80) != 0) << name << " cell " << i;
  }
}

TEST_F(ConsoleOnTmux, ShowsGlyphsColoursAndCursor) {
  start_driver(80, 25, kUtf8Terminal);
  const PaneRows rows = parse_capture(pane_->capture(true));

  // Rows, columns and attributes repeat what the driver's draw_test_page() draws, so the two
  // change together. The pop-up's top row is checked in three pieces because the title has its own
  // attribute: the 18 inner cells less 3 for "Pop" leave 7 on the left and 8 on the right, which
  // puts the title at column 38.
  static const struct {
    const char* name;
    int row, column;
    const char* text;
    uint8_t attribute;
  } cases[] = {
      {"yellow on blue", 0, 0, "Kestrix console test", 0x1E},
      {"blink", 2, 0, "BLINK", 0x8C},
      {"black on grey", 2, 10, "INVERSE", 0x70},
      {"single frame top", 4, 2, "┌──────────────────┐", 0x07},
      {"single frame side", 5, 2, "│                  │", 0x07},
      {"single frame bottom", 7, 2, "└──────────────────┘", 0x07},
      {"pop-up top left", 4, 30, "╓───────", 0x4F},
      {"pop-up title", 4, 38, "Pop", 0x4E},
      {"pop-up top right", 4, 41, "────────╖", 0x4F},
      {"pop-up side", 6, 30, "║", 0x4F},
      {"pop-up other side", 6, 49, "║", 0x4F},
      {"pop-up bottom", 7, 30, "╙──────────────────╜", 0x4F},
      {"control glyphs", 10, 0, "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼", 0x07},
      {"upper half, 0xFF and 0x00 blank", 11, 0, "⌂░▒▓█▄▀ß■é£°  ½", 0x07},
      {"status row", 24, 0, "Status row", 0x70},
      {"bottom-right cell", 24, 79, "*", 0x70},
  };
  for (const auto& c : cases) expect_cells(rows, c.name, c.row, c.column, c.text, c.attribute);
  // Each digit stands in the column of its own colour number. Colour 0 is left out: it is black on
  // black.
  for (int colour = 1; colour < 16; ++colour) {
    const std::string name = "colour " + std::to_string(colour);
    expect_cells(rows, name.c_str(), 1, colour, std::string(1, "0123456789ABCDEF"[colour]), static_cast<uint8_t>(colour));
  }
  // tmux gives the column first: the driver set row 12, column 5, and the final 1 says the cursor
  // is visible.
  EXPECT_EQ(pane_->query("#{cursor_x},#{cursor_y},#{cursor_flag}"), "5,12,1");
}

TEST_F(ConsoleOnTmux, KeysArriveAsBiosCodes) {
  start_driver(80, 25, kUtf8Terminal);
  // The high byte is the scan code and the low byte the character: Enter is 0x1C with 0x0D. Keys
  // that yield no character, such as F1, have 0 in the low byte, while é arrives with scan code 0
  // and its code page 437 byte 0x82. A case whose low byte is 'q' or 's' would end the driver or
  // start its child.
  static const struct {
    const char* name;
    const char* key;  // tmux key name, or text typed literally
    bool literal;
    uint16_t code;
  } cases[] = {
      {"Alt-H", "M-h", false, 0x2300},
      {"Alt-D", "M-d", false, 0x2000},
      {"Alt-C", "M-c", false, 0x2E00},
      {"F1", "F1", false, 0x3B00},
      {"F10", "F10", false, 0x4400},
      {"F12", "F12", false, 0x8600},
      {"Shift-F1", "S-F1", false, 0x5400},
      {"Alt-F1", "M-F1", false, 0x6800},
      {"Up", "Up", false, 0x4800},
      {"Down", "Down", false, 0x5000},
      {"Left", "Left", false, 0x4B00},
      {"Right", "Right", false, 0x4D00},
      {"Home", "Home", false, 0x4700},
      {"End", "End", false, 0x4F00},
      {"PgUp", "PPage", false, 0x4900},
      {"PgDn", "NPage", false, 0x5100},
      {"Ins", "IC", false, 0x5200},
      {"Del", "DC", false, 0x5300},
      {"Ctrl-Up", "C-Up", false, 0x8D00},
      {"Alt-Up", "M-Up", false, 0x9800},
      {"Esc", "Escape", false, 0x011B},
      {"Enter", "Enter", false, 0x1C0D},
      {"Backspace", "BSpace", false, 0x0E08},
      {"Tab", "Tab", false, 0x0F09},
      {"Shift-Tab", "BTab", false, 0x0F00},
      {"Space", "Space", false, 0x3920},
      {"a", "a", false, 0x1E61},
      {"A", "A", false, 0x1E41},
      {"1", "1", false, 0x0231},
      {"Ctrl-C is a key in raw mode", "C-c", false, 0x2E03},
      {"é typed in UTF-8", "é", true, 0x0082},
  };
  for (const auto& c : cases) {
    // Counted before the key is sent, so the wait ends on a new line even if the key repeats the
    // previous code.
    const size_t before = log_lines().size();
    if (c.literal) pane_->type(c.key);
    else pane_->press(c.key);
    // One key at a time: an Esc followed too closely by the next key would
    // rightly be taken as Alt with it.
    ASSERT_TRUE(wait_until([&] { return log_lines().size() > before; })) << c.name << ": no key arrived";
    EXPECT_EQ(log_lines().back(), hex4(c.code)) << c.name;
  }
  // The driver shows each key; the change must reach the screen.
  EXPECT_TRUE(wait_until([&] { return pane_->capture(false).find("last key 0082") != std::string::npos; }));
  pane_->press("q");
  wait_for_exit(0);
}

TEST_F(ConsoleOnTmux, ExitRestoresTerminalBelowTheLastScreen) {
  start_driver(80, 25, kUtf8Terminal);
  pane_->press("q");
  wait_for_exit(0);
  const std::string capture = pane_->capture(true, 60);
  const PaneRows rows = parse_capture(capture);
  int title_row = -1, exit_row = -1;
  // The capture may hold more than the page, so the title and the exit line are searched for and
  // the later checks are relative to title_row. The page has 25 rows, which puts its status row at
  // title_row + 24 and the exit line at title_row + 25.
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    if (text_at(rows, row, 0, 20) == "Kestrix console test") title_row = row;
    if (text_at(rows, row, 0, 8) == "EXITED-0") exit_row = row;
  }
  // Must be fatal: title_row is still -1 when the title was not found, and the checks below use it
  // as a row index.
  ASSERT_GE(title_row, 0) << "the last screen is gone:\n" << capture;
  EXPECT_LT(title_row, exit_row);
  expect_cells(rows, "last screen title", title_row, 0, "Kestrix console test", 0x1E);
  expect_cells(rows, "last screen frame", title_row + 4, 2, "┌──────────────────┐", 0x07);
  expect_cells(rows, "last screen pop-up", title_row + 4, 30, "╓───────", 0x4F);
  expect_cells(rows, "last screen status", title_row + 24, 0, "Status row", 0x70);
  EXPECT_EQ(exit_row, title_row + 25) << "the prompt belongs right below the last screen";
  EXPECT_EQ(terminal_modes(), "icanon echo <42>");
}

TEST_F(ConsoleOnTmux, SignalsRestoreTerminal) {
  static const struct {
    const char* name;
    int signal;
    int status;
    bool orderly;  // through the exit list, which shows the last page
  } cases[] = {
      {"SIGTERM", SIGTERM, 128 + SIGTERM, true},
      {"SIGHUP", SIGHUP, 128 + SIGHUP, true},
      {"SIGABRT (a failed assertion)", SIGABRT, 128 + SIGABRT, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start_driver(80, 25, kUtf8Terminal);
    if (HasFatalFailure()) return;
    // The signal goes to the driver alone, so the pane's shell survives to print the status:
    // SIGTERM is 15, which the shell reports as 143.
    ASSERT_EQ(kill(driver_pid(), c.signal), 0);
    wait_for_exit(c.status);
    if (c.orderly) {
      EXPECT_NE(pane_->capture(false, 60).find("Kestrix console test"), std::string::npos);
    }
    EXPECT_EQ(terminal_modes(), "icanon echo <42>");
  }
}

TEST_F(ConsoleOnTmux, ChildProgramGetsTheTerminalAndThePageComesBack) {
  start_driver(80, 25, kUtf8Terminal);
  pane_->press("s");
  // The driver logs the spawn error and then the child's exit code, so two zeros mean that the
  // shell started and stty succeeded.
  ASSERT_TRUE(wait_until([&] { return log_lines().back() == "child 0 0"; })) << "the child did not run";
  std::ifstream file(log_ + ".child");
  std::stringstream modes;
  modes << file.rdbuf();
  // The blanks on both sides matter: "-icanon" contains "icanon" and "echoe" contains "echo", but
  // neither matches with them.
  EXPECT_NE(modes.str().find(" icanon "), std::string::npos) << "the child got a raw terminal:\n" << modes.str();
  EXPECT_NE(modes.str().find(" echo "), std::string::npos) << modes.str();
  // Back from the child: the page is drawn again and keys still arrive.
  EXPECT_TRUE(wait_until([&] { return pane_->capture(false).find("Kestrix console test") != std::string::npos; }));
  pane_->press("a");
  EXPECT_TRUE(wait_until([&] { return log_lines().back() == "1E61"; }));
  pane_->press("q");
  wait_for_exit(0);
}

TEST_F(ConsoleOnTmux, StaysOffTheTerminalWhenToldSo) {
  std::vector<std::string> environment = kUtf8Terminal;
  environment.emplace_back("KESTRIX_CONSOLE=none");
  // Waits for the ready line only; a wait for the page would time out here. That line follows the
  // driver's drawing and refresh, so the next check comes after both.
  start_driver(80, 25, environment, /*drawn=*/false);
  if (HasFatalFailure()) return;
  EXPECT_EQ(pane_->capture(false).find("Kestrix console test"), std::string::npos);
  ASSERT_EQ(kill(driver_pid(), SIGTERM), 0);
  wait_for_exit(128 + SIGTERM);
  EXPECT_EQ(terminal_modes(), "icanon echo <42>");
}

TEST_F(ConsoleOnTmux, AsciiLocaleUsesTheLineDrawingSet) {
  start_driver(80, 25, kAsciiTerminal);
  const PaneRows rows = parse_capture(pane_->capture(true));
  // In the terminal's line drawing set, letters stand for shapes: l, k, m and j are corners, q and
  // x are lines and the backquote is a diamond. The cell therefore holds the letter plus the
  // line_drawing flag. The pop-up's double sides are expected as the same single-line shapes, and
  // the look-alikes as plain letters without the flag.
  static const struct {
    const char* name;
    int row, column;
    char32_t ch;
    bool line_drawing;
  } cases[] = {
      {"top-left corner", 4, 2, U'l', true},     {"horizontal", 4, 3, U'q', true},
      {"top-right corner", 4, 21, U'k', true},   {"vertical", 5, 2, U'x', true},
      {"bottom-left corner", 7, 2, U'm', true},  {"bottom-right corner", 7, 21, U'j', true},
      {"double-sided corner", 4, 30, U'l', true}, {"double vertical", 5, 30, U'x', true},
      {"title", 4, 38, U'P', false},             {"smiley look-alike", 10, 0, U'o', false},
      {"diamond", 10, 3, U'`', true},            {"e acute look-alike", 11, 9, U'e', false},
  };
  for (const auto& c : cases) {
    const PaneCell cell = cell_at(rows, c.row, c.column);
    EXPECT_EQ(cell.ch, c.ch) << c.name;
    EXPECT_EQ(cell.line_drawing, c.line_drawing) << c.name;
  }
  pane_->press("q");
  wait_for_exit(0);
  // Row 4 of the page left behind after the exit, where both frames have their top edge: the
  // single frame starts at column 2 and the pop-up at column 30, now drawn with + and -.
  EXPECT_NE(pane_->capture(false, 60).find("  +------------------+        +-------Pop--------+"), std::string::npos)
      << "the last screen in ASCII";
}

TEST_F(ConsoleOnTmux, SmallTerminalShowsWhatFitsAndResizeRepaints) {
  start_driver(60, 20, kUtf8Terminal);
  const PaneRows rows = parse_capture(pane_->capture(true));
  expect_cells(rows, "title", 0, 0, "Kestrix console test", 0x1E);
  expect_cells(rows, "pop-up inside the width", 4, 30, "╓───────", 0x4F);
  // The note takes the last of the 20 rows, and the page's row 24 is shown directly above it, on
  // row 18 of the pane.
  expect_cells(rows, "status row above the note", 18, 0, "Status row", 0x70);
  expect_cells(rows, "note", 19, 0, "Terminal 60x20 is smaller than 80x24", 0x70);
  EXPECT_EQ(rows.size(), 20u);
  EXPECT_EQ(pane_->query("#{cursor_x},#{cursor_y},#{cursor_flag}"), "5,12,1");

  pane_->resize(90, 30);
  EXPECT_TRUE(wait_until([&] {
    // The page is centred in 90x30: (90 - 80) / 2 = 5 columns and (30 - 25) / 2 = 2 rows. The
    // status row moves from 24 to 26, its last cell from column 79 to 84, and the cursor from 5,12
    // to 10,14.
    const PaneRows grown = parse_capture(pane_->capture(true));
    return text_at(grown, 26, 5, 10) == "Status row" && text_at(grown, 26, 84, 1) == "*";
  })) << "no full repaint, centred, after growing:\n"
      << pane_->capture(false);
  EXPECT_EQ(pane_->query("#{cursor_x},#{cursor_y},#{cursor_flag}"), "10,14,1");

  pane_->resize(40, 10);
  // Ten rows cannot show page row 12 in its own place, so the cursor is expected on pane row 6,
  // still in column 5.
  EXPECT_TRUE(wait_until([&] { return pane_->query("#{cursor_x},#{cursor_y},#{cursor_flag}") == "5,6,1"; }))
      << "the view follows the cursor down a small terminal:\n"
      << pane_->capture(false);
  pane_->press("q");
  wait_for_exit(0);
}

// The whole pane, as the sysop sees it, against a golden file
// (tests/console/golden; KESTRIX_UPDATE_GOLDEN=1 writes them afresh).
class ConsoleGolden : public ConsoleOnTmux {
 protected:
  // Compares the pane with a golden file, or rewrites that file when the update variable is set;
  // such a run checks nothing here.
  void expect_golden(const std::string& name) {
    const std::string path = std::string(KESTRIX_CONSOLE_GOLDEN_DIR) + "/" + name + ".txt";
    std::string shown;
    if (std::getenv("KESTRIX_UPDATE_GOLDEN")) {
      // The predicate is never true, so this simply waits out its limit and lets the pane settle
      // before the capture is saved.
      wait_until([&] { return false; }, 500);
      shown = pane_->capture(false);
      std::ofstream(path) << shown;
      return;
    }
    std::ifstream file(path);
    ASSERT_TRUE(file) << "no golden file " << path;
    std::stringstream golden;
    golden << file.rdbuf();
    // The pane settles within the wait; the last capture is the one shown.
    EXPECT_TRUE(wait_until([&] { return (shown = pane_->capture(false)) == golden.str(); }))
        << name << ", shown:\n" << shown << "\nexpected:\n" << golden.str();
  }
};

TEST_F(ConsoleGolden, WholePaneAtEachSize) {
  // The name is both the trace label and the golden file's name. At 80x24 the pane is one row
  // short of the 25-row page, 132x43 has room around it, and 60x20 is too small both ways.
  static const struct {
    const char* name;
    int columns, rows;
  } cases[] = {
      {"page_80x24", 80, 24},
      {"page_132x43", 132, 43},
      {"page_60x20", 60, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start_driver(c.columns, c.rows, kUtf8Terminal);
    if (HasFatalFailure()) return;
    expect_golden(c.name);
    pane_->press("q");
    wait_for_exit(0);
  }
}

TEST_F(ConsoleGolden, ResizeRepaintsTheWholePane) {
  start_driver(132, 43, kUtf8Terminal);
  if (HasFatalFailure()) return;
  pane_->resize(80, 24);
  // Waiting for this match also keeps the second resize from starting before the first repaint is
  // finished. A mismatch is not fatal, so the second size is still compared.
  expect_golden("resized_132x43_to_80x24");
  pane_->resize(60, 20);
  expect_golden("resized_80x24_to_60x20");
  pane_->press("q");
  wait_for_exit(0);
}

TEST_F(ConsoleOnTmux, UnknownTerminalTypeFallsBackWithANote) {
  start_driver(80, 25, {"TERM=kestrix-no-such-terminal", "LANG=C.UTF-8"});
  if (HasFatalFailure()) return;
  const PaneRows rows = parse_capture(pane_->capture(true));
  expect_cells(rows, "title in colour", 0, 0, "Kestrix console test", 0x1E);
  pane_->press("a");
  ASSERT_TRUE(wait_until([&] { return log_lines().back() == "1E61"; })) << "keys do not arrive";
  pane_->press("q");
  wait_for_exit(0);
  // The note wraps at the pane's width.
  const std::string history = pane_->capture(false, 60);
  // Read after the exit and looked up in two short pieces, because a wrap inside a longer phrase
  // would break the match. The first piece is 66 characters and fits in one 80-column row.
  EXPECT_NE(history.find("Kestrix: no terminal description for TERM=kestrix-no-such-terminal"), std::string::npos)
      << history;
  EXPECT_NE(history.find("uses xterm-256color"), std::string::npos) << history;
}

}  // namespace
}  // namespace console_test
