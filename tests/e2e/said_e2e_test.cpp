// Every problem the sysop must fix is said where the sysop looks: the log
// always, standard error too for a door tried in a terminal, and for a door
// a BBS started (which may show its standard error to the caller) only
// when the log itself cannot be opened. A list that cannot be read still
// checks nothing, and a FIFO holds nothing up.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "bbs_fixture.h"
#include "bbs_launch.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Spoils a board in one way per table row, runs the door, and checks where the complaint turns up:
// in the log, on standard error or in the caller's stream. Two tests share kProblems, one running
// the door directly and one through launch_as_bbs; both work out from log_unavailable and the
// presence of DOOR.SYS which places must hold the words. log_says treats a missing log as not
// holding them, so it can be asked after any run. The last test covers the spellings of
// LogNodeNumber.
bool log_says(const BbsDirectory& bbs, const std::string& words) {
  if (!bbs.exists("TARNWELL.LOG")) return false;
  return bbs.read("TARNWELL.LOG").find(words) != std::string::npos;
}

struct Problem {
  const char* name;
  // Runs on a fresh board before the door starts, since the door has to find the problem already
  // there.
  std::function<void(BbsDirectory&)> prepare;
  int errorlevel;
  // Searched for as a substring, so a row may give just the start of the message.
  const char* said;
  bool log_unavailable;  // the log itself cannot be opened
};

// Errorlevel 1 belongs to the rows where the log cannot be opened or DOOR.SYS is missing. The rows
// that spoil only a list or a setting expect 0, because the session goes on without it.
const Problem kProblems[] = {
    {"a log in a directory that does not exist",
     [](BbsDirectory& b) { b.add_line("TARNWELL.CFG", "LogFileName " + b.file("gone/TARNWELL.LOG")); }, 1,
     "TARNWELL.LOG cannot be opened: its directory does not exist", true},
    {"a log that is a directory",
     [](BbsDirectory& b) {
       // The path must exist as a directory, so that opening it fails for what it is and not, as
       // in the row above, for a missing parent.
       std::filesystem::create_directory(b.file("LOGDIR"));
       b.add_line("TARNWELL.CFG", "LogFileName " + b.file("LOGDIR"));
     },
     1, "LOGDIR cannot be opened", true},
    {"a phone list that is a FIFO nobody writes",
     [](BbsDirectory& b) {
       // A plain open for reading blocks on a FIFO until a writer comes, and none does here. A
       // failed ASSERT_EQ leaves this lambda only, not the test that called it.
       ASSERT_EQ(mkfifo(b.file("FIFO.TXT").c_str(), 0600), 0);
       b.add_line("TARNWELL.CFG", "PHONENUMBERS FIFO.TXT");
     },
     0, "PHONENUMBERS list FIFO.TXT cannot be read: it is not a plain file", false},
    {"a phone list that is /dev/zero", [](BbsDirectory& b) { b.add_line("TARNWELL.CFG", "PHONENUMBERS /dev/zero"); },
     0, "PHONENUMBERS list /dev/zero cannot be read: it is not a plain file", false},
    {"a birth-date list that is a directory",
     [](BbsDirectory& b) {
       std::filesystem::create_directory(b.file("DATES"));
       b.add_line("TARNWELL.CFG", "BIRTHDAYS DATES");
     },
     0, "BIRTHDAYS list DATES cannot be read: it is a directory", false},
    {"a phone list that is missing", [](BbsDirectory& b) { b.add_line("TARNWELL.CFG", "PHONENUMBERS NOPE.TXT"); }, 0,
     "PHONENUMBERS list NOPE.TXT cannot be read: it does not exist", false},
    {"an exit code that does not fit",
     [](BbsDirectory& b) {
       // Removing DOOR.SYS forces a critical error, so the configured code would be put to use. An
       // exit status keeps the low eight bits: 300 let through would arrive as 44, not the
       // expected 1.
       b.add_line("TARNWELL.CFG", "CriticalErrorlevel 300");
       b.remove("DOOR.SYS");
     },
     1, "CriticalErrorlevel 300 cannot be used; an exit code is 0 to 255", false},
    {"a misspelt CALLERDATA", [](BbsDirectory& b) { b.add_line("TARNWELL.CFG", "CALLERDATA DROPFLIE"); }, 0,
     "CALLERDATA DROPFLIE cannot be used; it is USERFILE or DROPFILE; the user file is used", false},
    {"LogNodeNumber neither on nor off", [](BbsDirectory& b) { b.add_line("TARNWELL.CFG", "LogNodeNumber maybe"); },
     0, "LogNodeNumber maybe cannot be used", false},
    {"a DENIALWAIT that is no number", [](BbsDirectory& b) { b.add_line("TARNWELL.CFG", "DENIALWAIT soon"); }, 0,
     "DENIALWAIT soon cannot be used", false},
};

TEST(Said, ProblemsInATerminalGoToTheLogAndStandardError) {
  for (const Problem& p : kProblems) {
    SCOPED_TRACE(p.name);
    BbsDirectory bbs;
    p.prepare(bbs);
    const auto started = std::chrono::steady_clock::now();
    const DoorRun run = bbs.run();
    // The bound bites on the FIFO and /dev/zero rows: one can block an open, the other never
    // reaches an end of file.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << "nothing holds the door up";
    EXPECT_EQ(run.exit_code, p.errorlevel) << run.output;
    // Only the CriticalErrorlevel row removes DOOR.SYS, so it alone takes the else branch.
    if (bbs.exists("DOOR.SYS")) {
      EXPECT_THAT(run.standard_error, HasSubstr("Kestrix: ")) << run.output;
      EXPECT_THAT(run.standard_error, HasSubstr(p.said)) << run.output;
    } else {
      // Nothing told the door who started it: the start-up error's line alone.
      EXPECT_THAT(run.standard_error, HasSubstr("Critical Error [Kestrix]: ")) << run.output;
    }
    if (!p.log_unavailable) {
      EXPECT_TRUE(log_says(bbs, p.said)) << bbs.read("TARNWELL.LOG");
    }
  }
}

// The same problems with the caller on the door's standard streams and
// standard error passed on by the BBS.
TEST(Said, ProblemsOfADoorABbsStartedStayOffItsStandardErrorUnlessTheLogFails) {
  for (const Problem& p : kProblems) {
    SCOPED_TRACE(p.name);
    BbsDirectory bbs;
    p.prepare(bbs);
    if (bbs.exists("DOOR.SYS")) bbs.set_remote_port(1);
    BbsLaunch launch;
    launch.directory = bbs.path();
    launch.program = {"{tarnwell}", "--line", "stdio", "TARNWELL.CFG"};
    const BbsRun run = launch_as_bbs(launch);
    EXPECT_EQ(run.exit_code, p.errorlevel) << run.standard_error;
    EXPECT_THAT(run.received, Not(HasSubstr(p.said)));
    // The search is for a char on purpose: as a C string, "\0" is empty and would be found at
    // offset 0 in any output.
    EXPECT_EQ(run.received.find('\0'), std::string::npos) << "no stray NUL reaches the caller";
    // Tested before DOOR.SYS, because the rows with an unusable log still have their drop file and
    // would otherwise fall into the branch that wants standard error empty.
    if (p.log_unavailable) {
      EXPECT_THAT(run.standard_error, HasSubstr("Kestrix: "));
      EXPECT_THAT(run.standard_error, HasSubstr(p.said));
      EXPECT_EQ(std::count(run.standard_error.begin(), run.standard_error.end(), '\n'), 1)
          << "one clean line: " << run.standard_error;
    } else if (bbs.exists("DOOR.SYS")) {
      EXPECT_EQ(run.standard_error, "");
      EXPECT_TRUE(log_says(bbs, p.said)) << bbs.read("TARNWELL.LOG");
    } else {
      EXPECT_THAT(run.standard_error, HasSubstr("Critical Error [Kestrix]: ")) << "the start-up error alone";
      EXPECT_THAT(run.standard_error, Not(HasSubstr(p.said)));
      EXPECT_TRUE(log_says(bbs, p.said)) << bbs.read("TARNWELL.LOG");
    }
  }
}

TEST(Said, LogNodeNumberOffIsHonoured) {
  // The bare keyword counts as on, the same as spelling it out.
  static const struct {
    const char* line;
    bool named;
  } cases[] = {{"LogNodeNumber", true}, {"LogNodeNumber on", true}, {"LogNodeNumber off", false},
               {"LogNodeNumber no", false}, {"LogNodeNumber 0", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    BbsDirectory bbs;
    bbs.add_line("TARNWELL.CFG", c.line);
    const DoorRun run = bbs.run();
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_EQ(log_says(bbs, "[Node "), c.named) << bbs.read("TARNWELL.LOG");
    // A value the door refuses is reported by name, as in the "maybe" row above, so silence here
    // shows that each spelling was accepted.
    EXPECT_THAT(run.standard_error, Not(HasSubstr("LogNodeNumber")));
  }
}

}  // namespace
}  // namespace e2e
