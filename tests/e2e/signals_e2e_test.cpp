// Signals that end the door, as BBSes and terminals send them: one, or two
// half a millisecond apart (tmux closing a pane), at each stage of a run.
// However they come, the BBS gets its drop file back, the log a line naming
// the signal and its closing line, and an exit code that says what
// happened: the signal's own before the door chose an outcome, the chosen
// one after; a signal while the door ends changes nothing.
#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "bbs_fixture.h"
#include "remote_caller.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;

// Waits (generously: other builds share the machine) until `ready` holds.
bool wait_until(const std::function<bool()>& ready, int seconds = 30) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool has_log_line(const BbsDirectory& bbs, const std::string& text) {
  for (const std::string& line : bbs.log_texts()) {
    if (line == text) return true;
  }
  return false;
}

// Files the write-back may have left beside the drop file.
std::vector<std::string> strays(const BbsDirectory& bbs) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(bbs.path())) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".DOOR.SYS", 0) == 0 || name == "DOOR.SY~") found.push_back(name);
  }
  return found;
}

// A moment of a run at which the door can be signalled.
struct Stage {
  const char* name;
  // Readies the board; the returned object (a lock) lives for the run.
  std::function<std::shared_ptr<void>(BbsDirectory&)> prepare;
  // The door has reached the stage.
  std::function<bool(const BbsDirectory&)> reached;
  // The errorlevel the door has chosen by then; 0 for none, when the
  // signal's own code ends it.
  int chosen;
};

std::string long_denial_screen() {
  std::string text;
  for (int line = 1; line <= 60; ++line) text += "Line " + std::to_string(line) + " of the denial\r\n";
  return text;
}

const Stage kStages[] = {
    {"running: waiting out the BBS's lock on the user file",
     [](BbsDirectory& bbs) -> std::shared_ptr<void> { return std::make_shared<FileLock>(bbs.file("SFUSERS.DAT")); },
     [](const BbsDirectory& bbs) { return has_log_line(bbs, "Jane Caller entering door"); }, 0},
    {"waiting for a key: the denial screen's more prompt",
     [](BbsDirectory& bbs) -> std::shared_ptr<void> {
       bbs.set_caller_record(2);  // on the phone list
       bbs.remove("NUMBER.ANS");
       bbs.write("NUMBER.ASC", long_denial_screen());
       return nullptr;
     },
     [](const BbsDirectory& bbs) { return has_log_line(bbs, "**** User denied access due to phone number ****"); },
     2},
};

const int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

TEST(Signals, EndTheDoorWithTheDropFileWrittenBackAndTheClosingLine) {
  for (const Stage& stage : kStages) {
    for (int signo : kSignals) {
      for (int count : {1, 2}) {
        SCOPED_TRACE(std::string(stage.name) + ", signal " + std::to_string(signo) + " x" + std::to_string(count));
        BbsDirectory bbs;
        bbs.set_line("DOOR.SYS", 10, "Jane Caller");  // the write-back upper-cases it
        const std::shared_ptr<void> held = stage.prepare(bbs);
        auto door = bbs.start();
        ASSERT_TRUE(wait_until([&] { return stage.reached(bbs); })) << bbs.read("TARNWELL.LOG");
        // Past the log line the door is at the stage within a moment.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        door->signal(signo);
        if (count == 2) {
          std::this_thread::sleep_for(std::chrono::microseconds(500));
          door->signal(signo);
        }
        const DoorRun run = door->wait();
        const std::string name = signo == SIGTERM ? "SIGTERM" : signo == SIGHUP ? "SIGHUP" : "SIGINT";
        ASSERT_FALSE(bbs.log_texts().empty());
        if (stage.chosen == 0) {
          EXPECT_EQ(run.exit_code, 128 + signo) << run.output;
          EXPECT_TRUE(has_log_line(bbs, "Ended by " + name)) << bbs.read("TARNWELL.LOG");
          EXPECT_EQ(bbs.log_texts().back(), "Exiting door") << bbs.read("TARNWELL.LOG");
        } else {
          EXPECT_EQ(run.exit_code, stage.chosen) << run.output;
          EXPECT_TRUE(has_log_line(bbs, "Ended by " + name + " after the door chose its outcome"))
              << bbs.read("TARNWELL.LOG");
          EXPECT_EQ(bbs.log_texts().back(), "Exiting door with errorlevel " + std::to_string(stage.chosen))
              << bbs.read("TARNWELL.LOG");
        }
        EXPECT_EQ(bbs.lines("DOOR.SYS").at(9), "JANE CALLER") << "the drop file is written back";
        EXPECT_EQ(bbs.lines("DOOR.SYS").size(), 52u);
        EXPECT_TRUE(strays(bbs).empty());
      }
    }
  }
}

// After the errorlevel is chosen: a denied remote caller who reads nothing
// while the door hangs up. The drop file and the closing line are written,
// and the door waits (up to 10 s) for its last output to drain when the BBS
// or the terminal sends its signals. They change nothing: the BBS gets the
// denial's errorlevel, not 128 + n.
TEST(Signals, AfterTheErrorlevelIsChosenChangeNothing) {
  for (int signo : kSignals) {
    for (int count : {1, 2}) {
      SCOPED_TRACE("signal " + std::to_string(signo) + " x" + std::to_string(count));
      BbsDirectory bbs;
      bbs.set_remote_port(1);
      bbs.set_caller_record(2);  // on the phone list
      bbs.set_line("DOOR.SYS", 10, "Jane Caller");
      // More than the caller's pty takes unread, far less than would stall
      // the display itself.
      bbs.write("NUMBER.ANS", std::string(24000, 'r') + "\r\n");
      RemoteCaller caller;
      ASSERT_TRUE(caller.ready());
      caller.start_door(bbs.path(), {bbs.dump_env()});
      ASSERT_TRUE(wait_until([&] { return has_log_line(bbs, "Exiting door with errorlevel 2"); }))
          << bbs.read("TARNWELL.LOG");
      ASSERT_TRUE(caller.door_running()) << "the door must still be draining its output";
      caller.signal_door(signo);
      if (count == 2) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        caller.signal_door(signo);
      }
      EXPECT_EQ(caller.wait_exit(30000), 2);
      EXPECT_EQ(bbs.log_texts().back(), "Exiting door with errorlevel 2") << bbs.read("TARNWELL.LOG");
      EXPECT_EQ(bbs.lines("DOOR.SYS").at(9), "JANE CALLER") << "the drop file is written back";
      EXPECT_TRUE(strays(bbs).empty());
    }
  }
}

}  // namespace
}  // namespace e2e
