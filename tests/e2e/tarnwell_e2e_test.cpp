// Tarnwell from start to exit in local sessions, headless: the outcome for
// each kind of caller, the errors, and what the BBS gets back.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bbs_fixture.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;

// Matches a whole line exactly, not a part of one; an empty list gives false.
bool contains(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines) {
    if (line == text) return true;
  }
  return false;
}

// The example board's callers: record, who, and what the checker decides.
struct CallerCase {
  int record;
  const char* name;
  int errorlevel;
  const char* log_text;    // the line before the closing one
  const char* shown;       // text the local screen shows at the end
};

const CallerCase kCallers[] = {
    {1, "Jane Caller", 0, "User checks out fine!", "Checking Jane Caller's Status.....Ok!"},
    {2, "Ray Dialer", 2, "**** User denied access due to phone number ****",
     "Calls from this number are refused."},
    {3, "Young Tim", 3, "**** User denied access due to birthdate ****",
     "Access to this board has been denied."},
    {4, "Spam King", 4, "**** User denied access due to user name ****",
     "This user name may not log on here."},
};

TEST(TarnwellDoor, EachCallerGetsTheOutcomeOfTheLists) {
  for (const CallerCase& c : kCallers) {
    SCOPED_TRACE(c.name);
    // Built inside the loop, so each caller starts from a directory object of its own and the log
    // read below belongs to this run.
    BbsDirectory bbs;
    bbs.set_caller_record(c.record);
    const DoorRun run = bbs.run();
    EXPECT_EQ(run.exit_code, c.errorlevel) << run.output;

    const std::vector<std::string> log = bbs.log_texts();
    // Guards the indexes below: size() is unsigned, so with two lines size() - 3 would wrap to a
    // huge index. A failure here ends the whole test, and later callers are not tried.
    ASSERT_GE(log.size(), 3u) << bbs.read("TARNWELL.LOG");
    // The same name is expected for all four records, although the screen greets the record's own
    // user, such as Ray Dialer for record 2.
    EXPECT_EQ(log[log.size() - 3], std::string("Jane Caller entering door"));
    EXPECT_EQ(log[log.size() - 2], c.log_text);
    EXPECT_EQ(log.back(), "Exiting door with errorlevel " + std::to_string(c.errorlevel));
    EXPECT_THAT(bbs.screen_text(), HasSubstr(c.shown));
    EXPECT_THAT(bbs.read("TARNWELL.LOG"), HasSubstr("Tarnwell v1.00")) << "the log header names the door";
  }
}

TEST(TarnwellDoor, DenialWithoutDisplayFilesPrintsTheDefaultLine) {
  BbsDirectory bbs;
  bbs.set_caller_record(2);
  bbs.remove("NUMBER.ANS");
  bbs.remove("ALL.ASC");
  const DoorRun run = bbs.run();
  EXPECT_EQ(run.exit_code, 2) << run.output;
  // One string spans both texts, so the default denial must follow the dots directly, with no line
  // break between.
  EXPECT_THAT(bbs.screen_text(), HasSubstr("Checking Ray Dialer's Status.....You have been denied access."));
}

TEST(TarnwellDoor, WritesTheDropFileBack) {
  BbsDirectory bbs;
  // Read before the run, because the door rewrites this file.
  const std::vector<std::string> before = bbs.lines("DOOR.SYS");
  const DoorRun run = bbs.run();
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const std::vector<std::string> after = bbs.lines("DOOR.SYS");
  ASSERT_EQ(after.size(), before.size()) << "all 52 lines come back";
  // These indexes count from 0 while set_line counts from 1, so after[9] is the file's tenth line
  // and after[25] its twenty-sixth.
  EXPECT_EQ(after[0], "COM0:");
  EXPECT_EQ(after[9], "JANE CALLER");
  EXPECT_EQ(after[25], "1") << "the caller's record";
  EXPECT_EQ(after[18], before[18]) << "no minutes were used in a run of a moment";
}

TEST(TarnwellDoor, MissingUserFileEndsWithErrorlevelOne) {
  BbsDirectory bbs;
  bbs.remove("SFUSERS.DAT");
  const DoorRun run = bbs.run();
  EXPECT_EQ(run.exit_code, 1) << run.output;
  // The error has to reach the log as well as the screen, so the log must already be open when the
  // user file fails.
  EXPECT_TRUE(contains(bbs.log_texts(), "Sfusers.dat Open Error....Program Aborted!"));
  EXPECT_THAT(bbs.screen_text(), HasSubstr("Error Opening User Data File.....Aborting"));
}

TEST(TarnwellDoor, UnopenableLogEndsWithErrorlevelOne) {
  BbsDirectory bbs;
  bbs.set_line("TARNWELL.CFG", 3, "LogFileName     NOWHERE/TARNWELL.LOG");
  const DoorRun run = bbs.run();
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_THAT(bbs.screen_text(), HasSubstr("Logfile Open Error....Aborting....."));
  // The door must not fall back to a log under the usual name.
  EXPECT_FALSE(bbs.exists("TARNWELL.LOG"));
}

TEST(TarnwellDoor, WaitsForAUserFileThatTheBbsHasLocked) {
  BbsDirectory bbs;
  const int fd = open(bbs.file("SFUSERS.DAT").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // Zeroed l_start and l_len with SEEK_SET cover the whole file, however long. The lock belongs to
  // this process, so it holds off the door, which runs as another, and any thread here can release
  // it.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(fd, F_SETLK, &lock), 0);
  // run() returns only after the door has ended, so the release needs its own thread. Until the
  // join, avoid ASSERT macros: returning early would destroy a joinable thread and terminate the
  // program.
  std::thread release([fd] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    struct flock unlock {};
    unlock.l_type = F_UNLCK;
    unlock.l_whence = SEEK_SET;
    fcntl(fd, F_SETLK, &unlock);
  });
  const auto started = std::chrono::steady_clock::now();
  const DoorRun run = bbs.run();
  const auto waited = std::chrono::steady_clock::now() - started;
  // Joined before the close, since the thread still uses fd.
  release.join();
  close(fd);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  // The thread may begin its 1500 ms sleep before the clock is read; starting 30 ms late would
  // measure about 1470, hence the 100 ms of slack.
  EXPECT_GE(waited, std::chrono::milliseconds(1400)) << "the door kept trying while the file was locked";
}

TEST(TarnwellDoor, StatusLineShowsTheCaller) {
  BbsDirectory bbs;
  ASSERT_EQ(bbs.run().exit_code, 0);
  const std::vector<std::string> rows = bbs.screen_rows();
  // Rows 23 and 24 below are the last two of the 25.
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_THAT(rows[23], HasSubstr("Jane Caller of Minneapolis, MN at 0 BPS"));
  EXPECT_THAT(rows[24], HasSubstr("Security:"));
}

}  // namespace
}  // namespace e2e
