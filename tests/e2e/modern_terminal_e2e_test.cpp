// Callers on today's terminals, end to end: Debian's telnet client in a tmux
// pane with a UTF-8 locale calls the door over listen:, as a sysop trying a
// door would, and must see the denial box and the art as a BBS terminal
// shows them; the letters it types reach kx_read_line as code page 437; the
// door's probe of the terminal is answered by a real terminal (a tmux pane
// on the door's standard streams) and not answered by a silent pty; and
// xterm.js behind a BBS that converts the door's code page 437 for it (so
// that the door sees a PC terminal) sees the art from the top left corner
// and nothing of the probe.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bbs_fixture.h"
#include "converting_bbs.h"
#include "local_port.h"
#include "remote_caller.h"
#include "tmux_pane.h"

namespace e2e {
namespace {

using console_test::TmuxPane;
using console_test::wait_until;
using ::testing::HasSubstr;
using ::testing::Not;

std::string slurp(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// A pane with a UTF-8 locale and a terminal type that says so.
const std::vector<std::string> kUtf8Pane = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};

void require_tools() {
  ASSERT_TRUE(console_test::tmux_available()) << "tmux is missing: .ci/run installs it";
  ASSERT_EQ(std::system("command -v telnet >/dev/null 2>&1"), 0) << "telnet is missing: .ci/run installs it";
}

// The pane's rows without their trailing blanks.
std::vector<std::string> pane_rows(TmuxPane& pane) {
  std::vector<std::string> rows;
  std::istringstream text(pane.capture(false));
  for (std::string row; std::getline(text, row);) {
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  return rows;
}

// The door's local screen for a display file, as art_caller shows it to a
// caller of that character set and terminal, row by row without trailing
// blanks.
std::vector<std::string> local_screen_of(const std::string& art, const std::string& charset = "utf-8",
                                         const std::string& terminal = "modern") {
  const TempDir scratch;
  const std::string command = std::string(ART_CALLER_PATH) + " '" + art + "' --charset " + charset + " --terminal " +
                              terminal + " --wire " + scratch.file("wire") + " --screen " + scratch.file("screen") +
                              " 2>/dev/null";
  if (std::system(command.c_str()) != 0) return {};
  std::vector<std::string> rows;
  std::istringstream text(scratch.read("screen"));
  for (std::string row; rows.size() < 25 && std::getline(text, row);) {
    for (size_t at; (at = row.find("\u00a0")) != std::string::npos;) row.replace(at, 2, " ");
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  return rows;
}

// Calls the door in `directory` (started by `door_command`, which must end
// by writing door.exit) with telnet from the pane.
void call_with_telnet(TmuxPane& pane, int port, const std::string& directory, const std::string& door_command) {
  pane.type("(cd " + directory + " && " + door_command + "; echo DOOR-EXIT=$? > door.exit) &\n");
  pane.type(wait_until_listening(port) + "clear; telnet 127.0.0.1 $PORT\n");
}

TEST(Utf8TelnetCaller, SeesTheDenialBoxAndTheArtAsABbsTerminalShowsThem) {
  require_tools();
  static const struct {
    const char* name;
    const char* art;  // a file of tests/data/art as the denial screen; null: the BBS's own
  } cases[] = {
      {"the denial box", nullptr},
      {"art that clears the screen", "wwiv/gfiles/lpsearch.ans"},
      {"art placed by cursor moves", "enigma/general/demo_ticker_status_bar.ans"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BbsDirectory bbs;
    bbs.set_caller_record(2);  // on the phone number list
    bbs.set_line("DOOR.SYS", 1, "COM1:");
    bbs.set_line("DOOR.SYS", 2, "38400");
    bbs.set_line("DOOR.SYS", 5, "38400");
    bbs.add_line("TARNWELL.CFG", "DenialWait 5");  // the screen stays up to be looked at
    std::vector<std::string> expected = {"╔════════════════════════════════════════╗",
                                         "║  Calls from this number are refused.   ║",
                                         "╚════════════════════════════════════════╝"};
    if (c.art) {
      const std::string art = std::string(KESTRIX_TEST_DATA) + "/art/" + c.art;
      bbs.write("NUMBER.ANS", slurp(art));
      expected = local_screen_of(art);
      ASSERT_EQ(expected.size(), 25u);
    }
    const int port = free_port();
    TmuxPane pane(80, 25, kUtf8Pane);
    ASSERT_TRUE(pane.started());
    pane.type("PORT=" + std::to_string(port) + "\n");
    call_with_telnet(pane, port, bbs.path(),
                     "KESTRIX_CONSOLE=none KESTRIX_COM1=listen:127.0.0.1:" + std::to_string(port) + ",wait=60 " +
                         tarnwell_path() + " TARNWELL.CFG 2>/dev/null");
    // From the top row, as the local screen has it: the clear homed the
    // cursor, and full rows wrapped where a PC terminal wraps.
    const auto shows_it = [&] {
      const std::vector<std::string> rows = pane_rows(pane);
      return rows.size() >= expected.size() && std::equal(expected.begin(), expected.end(), rows.begin());
    };
    ASSERT_TRUE(wait_until(shows_it, 15000)) << pane.capture(false);
    EXPECT_THAT(pane.capture(false), Not(HasSubstr("ͻ"))) << "no CP437 byte shown as Latin-1";
    EXPECT_TRUE(wait_until([&] { return bbs.exists("door.exit") && !bbs.read("door.exit").empty(); }, 40000));
    EXPECT_EQ(bbs.read("door.exit"), "DOOR-EXIT=2\n");
    const std::vector<std::string> log = bbs.log_texts();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
      return line.find("Caller's character set UTF-8, modern terminal (the terminal type") != std::string::npos;
    })) << "the log says which character set";
  }
}

TEST(Utf8TelnetCaller, TypedLettersReachReadLineAsCodePage437) {
  require_tools();
  const int port = free_port();
  TmuxPane pane(80, 25, kUtf8Pane);
  ASSERT_TRUE(pane.started());
  const std::string out = pane.directory() + "/line.hex";
  pane.type("PORT=" + std::to_string(port) + "\n");
  call_with_telnet(pane, port, pane.directory(),
                   "KESTRIX_COM1=listen:127.0.0.1:" + std::to_string(port) + ",wait=60 " + READ_LINE_DOOR_PATH + " " +
                       out + " 2>/dev/null");
  ASSERT_TRUE(wait_until([&] { return pane.capture(false).find("Type a line:") != std::string::npos; }, 15000))
      << pane.capture(false);
  pane.type("é ß €");
  pane.press("Enter");
  ASSERT_TRUE(wait_until([&] { return pane.capture(false).find("Thank you.") != std::string::npos; }, 15000))
      << pane.capture(false);
  EXPECT_THAT(pane.capture(false), HasSubstr("Type a line: é ß ?")) << "the door's echo, back in UTF-8";
  ASSERT_TRUE(wait_until([&] { return access(out.c_str(), F_OK) == 0; }, 5000));
  std::string written;
  ASSERT_TRUE(wait_until([&] {
    written = slurp(out);
    return written.find('\n') != written.rfind('\n');
  }, 5000));
  EXPECT_EQ(written, "8220E1203F\nUTF-8\n") << "é 0x82, ß 0xE1, € the stand-in ?";
}

TEST(TerminalProbe, ARealTerminalAnswersAndSeesNoTrace) {
  ASSERT_TRUE(console_test::tmux_available()) << "tmux is missing: .ci/run installs it";
  BbsDirectory bbs;
  bbs.set_caller_record(1);
  bbs.set_line("DOOR.SYS", 1, "COM1:");
  bbs.set_line("DOOR.SYS", 2, "38400");
  bbs.set_line("DOOR.SYS", 5, "38400");
  TmuxPane pane(100, 30, kUtf8Pane);
  ASSERT_TRUE(pane.started());
  // The door on the pane's own terminal, as a BBS that gives the door its
  // standard streams.
  pane.type("clear; cd " + bbs.path() + " && KESTRIX_CONSOLE=none KESTRIX_COM1=stdio " + tarnwell_path() +
            " TARNWELL.CFG 2>/dev/null; echo DOOR-EXIT=$? > door.exit\n");
  ASSERT_TRUE(wait_until([&] { return bbs.exists("door.exit") && !bbs.read("door.exit").empty(); }, 15000))
      << pane.capture(false);
  EXPECT_EQ(bbs.read("door.exit"), "DOOR-EXIT=0\n");
  const std::string shown = pane.capture(false);
  EXPECT_THAT(shown, HasSubstr("Checking Jane Caller's Status.....Ok!"));
  EXPECT_THAT(shown, Not(HasSubstr("é"))) << "the test character is erased";
  EXPECT_THAT(shown, Not(HasSubstr("6n")));
  EXPECT_THAT(shown, Not(HasSubstr(";1R"))) << "no answer is echoed or shown";
  const std::vector<std::string> log = bbs.log_texts();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.find("Caller's character set UTF-8, modern terminal (the terminal's answers, ANSI, 100x30 screen)") !=
           std::string::npos;
  })) << ::testing::PrintToString(log);
}

TEST(TerminalProbe, ASilentCallerCostsOneTimeOutAndSeesOnlyBlanks) {
  BbsDirectory bbs;
  bbs.set_caller_record(1);
  bbs.set_line("DOOR.SYS", 1, "COM1:");
  bbs.set_line("DOOR.SYS", 2, "38400");
  bbs.set_line("DOOR.SYS", 5, "38400");
  RemoteCaller caller;
  ASSERT_TRUE(caller.ready());
  const auto began = std::chrono::steady_clock::now();
  caller.start_door(bbs.path(), {bbs.dump_env()});
  EXPECT_EQ(caller.wait_exit(), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
  caller.read_until_gone(1000);
  EXPECT_EQ(caller.received(), "\x1b[6n\b\b\b\b    \b\b\b\b\r\n\r\nChecking Jane Caller's Status.....Ok!")
      << "the request, blanked, and nothing more of the probe";
  const std::vector<std::string> log = bbs.log_texts();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
    return line.find("Caller's character set CP437, PC terminal (default, the terminal did not answer, no ANSI)") !=
           std::string::npos;
  })) << ::testing::PrintToString(log);
}

// The BBS converts what the door sends for a UTF-8 caller, so the door's
// probe finds a code page 437 terminal and the door takes it for a PC:
// still, a clear puts the art in the top left corner, and the probe leaves
// the BBS's screen as it was.
TEST(ConvertingBbsCaller, SeesTheArtFromTheTopAndNothingOfTheProbe) {
  ASSERT_TRUE(xterm_available()) << "node or @xterm/headless is missing: scripts/install-xterm installs them";
  static const struct {
    const char* name;
    int record;
    const char* art;  // a file of tests/data/art as the denial screen; null: the BBS's own
    int errorlevel;
  } cases[] = {
      {"a caller let in", 1, nullptr, 0},
      {"the denial box", 2, nullptr, 2},
      {"art that clears the screen", 2, "wwiv/gfiles/lpsearch.ans", 2},
      {"art placed by cursor moves", 2, "enigma/general/demo_ticker_status_bar.ans", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BbsDirectory bbs;
    bbs.set_caller_record(c.record);
    bbs.set_line("DOOR.SYS", 1, "COM1:");
    bbs.set_line("DOOR.SYS", 2, "38400");
    bbs.set_line("DOOR.SYS", 5, "38400");
    std::vector<std::string> expected = {"Main menu", "Starting the door...", "",
                                         "Checking Jane Caller's Status.....Ok!"};
    if (c.record == 2) {
      expected = {"╔════════════════════════════════════════╗", "║  Calls from this number are refused.   ║",
                  "╚════════════════════════════════════════╝"};
    }
    if (c.art) {
      const std::string art = std::string(KESTRIX_TEST_DATA) + "/art/" + c.art;
      bbs.write("NUMBER.ANS", slurp(art));
      expected = local_screen_of(art, "cp437", "pc");
      ASSERT_EQ(expected.size(), 25u);
    }
    expected.resize(25);
    ConvertingBbs converting("Main menu\r\nStarting the door... ");
    ASSERT_NE(converting.port(), 0) << converting.notes();
    const DoorRun run = bbs.run({"KESTRIX_COM1=" + converting.line()});
    EXPECT_EQ(run.exit_code, c.errorlevel) << run.output;
    std::vector<std::string> screen = converting.screen();
    ASSERT_EQ(screen.size(), 26u) << converting.notes();
    screen.pop_back();  // the cursor
    EXPECT_EQ(screen, expected);
    const std::vector<std::string> log = bbs.log_texts();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& line) {
      return line.find("Caller's character set CP437, PC terminal (the terminal's answers, ANSI, 80x25 screen)") !=
             std::string::npos;
    })) << ::testing::PrintToString(log);
  }
}

}  // namespace
}  // namespace e2e
