// Tarnwell with a remote caller: the caller's line is a pty whose other
// side the test holds, reached through each serial driver (the FOSSIL
// service, and the internal UART driver with NoFossil).
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bbs_fixture.h"
#include "remote_caller.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;

// Runs the real door against a scripted caller on a pty, then checks what the caller received, the
// exit code, the log and the rewritten DOOR.SYS. Each test readies the board directory first,
// starts the door, plays the caller, and waits for the exit before it looks at the results. Tests
// that loop over kDrivers build a fresh board and caller on each pass, so nothing carries over
// between drivers; the others run the first entry alone. The board is declared before the caller,
// so the caller's destructor ends the door while the board object still exists.
struct Driver {
  const char* name;
  bool no_fossil;
};
const Driver kDrivers[] = {{"FOSSIL", false}, {"internal UART driver", true}};

// The example board with DOOR.SYS naming COM1 at 38400 bit/s.
class RemoteBbs : public BbsDirectory {
 public:
  explicit RemoteBbs(const Driver& driver) {
    set_remote_port(1);
    if (driver.no_fossil) add_config("NoFossil");
    // The scripted caller answers no terminal probe; it is a CP437 caller
    // (the probe has end-to-end tests of its own).
    add_config("CallerCharset CP437");
  }
  void add_config(const std::string& line) { add_line("TARNWELL.CFG", line); }
};

// start_door adds this entry to the variables it sets itself; an entry with the name of one of
// those would replace it.
std::vector<std::string> door_env(const BbsDirectory& bbs) { return {bbs.dump_env()}; }

TEST(RemoteCaller, ACallerLetInReceivesExactlyTheDoorsText) {
  for (const Driver& driver : kDrivers) {
    SCOPED_TRACE(driver.name);
    RemoteBbs bbs(driver);
    RemoteCaller caller;
    ASSERT_TRUE(caller.ready());
    caller.start_door(bbs.path(), door_env(bbs));
    EXPECT_EQ(caller.wait_exit(), 0);
    // The door has ended by now, so this skips its loop and pumps once for bytes that came after
    // the last pump in wait_exit. Without it the exact comparison could miss the tail.
    caller.read_until_gone(1000);
    EXPECT_EQ(caller.received(), "\r\n\r\nChecking Jane Caller's Status.....Ok!");
    EXPECT_EQ(bbs.lines("DOOR.SYS").at(0), "COM1:") << "the drop file is written back";
    EXPECT_EQ(bbs.lines("DOOR.SYS").at(4), "38400");
  }
}

TEST(RemoteCaller, ADeniedCallerGetsTheDisplayFileAndIsHungUp) {
  for (const Driver& driver : kDrivers) {
    SCOPED_TRACE(driver.name);
    RemoteBbs bbs(driver);
    bbs.set_caller_record(2);
    std::string screen = bbs.read("NUMBER.ANS");
    // The expected screen is the file's text with a cursor-home sequence put in behind its first
    // clear. The clear is four bytes, so one at offset 10 puts the insertion at 14. The assertion
    // matters: npos + 4 would wrap to 3 and insert there.
    const size_t clear = screen.find("\x1b[2J");
    ASSERT_NE(clear, std::string::npos);
    screen.insert(clear + 4, "\x1b[H");
    RemoteCaller caller;
    caller.start_door(bbs.path(), door_env(bbs));
    EXPECT_EQ(caller.wait_exit(), 2);
    caller.read_until_gone(1000);
    EXPECT_EQ(caller.received(), "\r\n\r\nChecking Ray Dialer's Status....." + screen)
        << "the ANSI screen goes out byte for byte, its clear homing the cursor on every terminal";
    const std::vector<std::string> log = bbs.log_texts();
    // Guards the size() - 2 below, which would wrap round on a shorter log.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "**** User denied access due to phone number ****");
  }
}

TEST(RemoteCaller, HangingUpMidDisplayEndsTheDoorWithinASecond) {
  for (const Driver& driver : kDrivers) {
    SCOPED_TRACE(driver.name);
    RemoteBbs bbs(driver);
    bbs.set_caller_record(2);
    // Whole lines are added until the text reaches 4 MiB, far more than a pty buffers, so the door
    // cannot hand the entire screen to the line before the caller reads any of it.
    std::string art;
    while (art.size() < 4 * 1024 * 1024) art += "\x1b[1;33;44m Calls from this number are refused. \x1b[0m\r\n";
    bbs.write("NUMBER.ANS", art);
    RemoteCaller caller;
    caller.start_door(bbs.path(), door_env(bbs));
    ASSERT_TRUE(caller.wait_for("refused", 10000));
    const auto hung_up = std::chrono::steady_clock::now();
    caller.hang_up();
    // With the master closed, pump() sleeps instead of reading, so this polls the door about every
    // 10 ms. The 5 s limit is wider than the second asserted next, so a slightly slow door still
    // reports its own code and fails on time alone.
    EXPECT_EQ(caller.wait_exit(5000), 2) << "the denial holds";
    EXPECT_LT(std::chrono::steady_clock::now() - hung_up, std::chrono::seconds(1));
    const std::vector<std::string> log = bbs.log_texts();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "Carrier lost after the door chose its outcome");
    EXPECT_EQ(log.back(), "Exiting door with errorlevel 2");
    EXPECT_EQ(bbs.lines("DOOR.SYS").at(0), "COM1:") << "the drop file is written back";
  }
}

TEST(RemoteCaller, TimeUsedUpEndsWithErrorlevelThree) {
  RemoteBbs bbs(kDrivers[0]);
  bbs.set_line("DOOR.SYS", 19, "0");
  RemoteCaller caller;
  caller.start_door(bbs.path(), door_env(bbs));
  EXPECT_EQ(caller.wait_exit(), 3);
  caller.read_until_gone(1000);
  EXPECT_THAT(caller.received(), HasSubstr("Sorry, you have used up of your time for this session."));
  EXPECT_EQ(bbs.log_texts().back(), "User's time limit expired, exiting door");
}

TEST(RemoteCaller, AnIdleCallerIsWarnedAndDisconnectedWhileKeysKeepHimOn) {
  for (const Driver& driver : kDrivers) {
    SCOPED_TRACE(driver.name);
    RemoteBbs bbs(driver);
    bbs.set_line("TARNWELL.CFG", 6, "InactivityTimeout 2");
    bbs.set_line("TARNWELL.CFG", 8, "SFUSERDAT       NOT-THERE-YET.DAT");
    // A user file the door cannot open keeps it in its retry loop, where the
    // kernel watches the caller.
    bbs.write("NOT-THERE-YET.DAT", std::string(315 * 3, '\0'));
    // Declared before the caller, so the lock is released only after the caller's destructor has
    // dealt with the door.
    const FileLock held(bbs.file("NOT-THERE-YET.DAT"));
    ASSERT_TRUE(held.locked());

    RemoteCaller caller;
    caller.start_door(bbs.path(), door_env(bbs));
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < 8; ++i) {  // four seconds of typing: past the limit, still on
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      caller.type("x");
    }
    EXPECT_TRUE(caller.door_running()) << "keys keep the caller on";
    EXPECT_EQ(caller.wait_exit(10000), 4);
    // Eight half-second sleeps put the last key about 4 s in, and two idle seconds after it make
    // about 6 s. The 5 s bound leaves slack for timing.
    EXPECT_GT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    caller.read_until_gone(1000);
    EXPECT_THAT(caller.received(), HasSubstr("WARNING: Inactivity timeout"));
    EXPECT_THAT(caller.received(), HasSubstr("Maximum user inactivity time has elapsed, please call again."));
    EXPECT_EQ(bbs.log_texts().back(), "User keyboard inactivity time limit exceeded, exiting door");
  }
}

TEST(RemoteCaller, AFloodFromTheCallerNeitherStallsNorSwellsTheDoor) {
  for (const Driver& driver : kDrivers) {
    SCOPED_TRACE(driver.name);
    RemoteBbs bbs(driver);
    bbs.set_caller_record(2);
    std::string art;
    while (art.size() < 1024 * 1024) art += "\x1b[1;31m Calls from this number are refused. \x1b[0m\r\n";
    bbs.write("NUMBER.ANS", art);
    RemoteCaller caller;
    caller.start_door(bbs.path(), door_env(bbs));
    // '=' answers the page prompt with "no more prompts"; the rest is noise.
    const std::string flood(64 * 1024, '=');
    // When the pty is full, type() pumps the door's output between attempts, so caller and door
    // cannot end up each waiting for the other to read.
    for (int i = 0; i < 160 && caller.door_running(); ++i) caller.type(flood);  // 10 MB
    EXPECT_EQ(caller.wait_exit(20000), 2);
    caller.read_until_gone(1000);
    EXPECT_THAT(caller.received(), HasSubstr("refused"));
    rusage usage{};
    // RUSAGE_CHILDREN counts only children already waited for, so this has to follow wait_exit.
    // The peak is that of the largest child, not a sum, and children of earlier tests in this
    // process count too.
    getrusage(RUSAGE_CHILDREN, &usage);
    EXPECT_LT(usage.ru_maxrss, 64 * 1024) << "kilobytes at the largest child so far";
  }
}

TEST(RemoteCaller, SigtermEndsTheSessionThroughTheExitHook) {
  RemoteBbs bbs(kDrivers[0]);
  bbs.set_line("TARNWELL.CFG", 8, "SFUSERDAT       HELD.DAT");
  bbs.write("HELD.DAT", std::string(315 * 3, '\0'));
  const FileLock held(bbs.file("HELD.DAT"));
  ASSERT_TRUE(held.locked());
  RemoteCaller caller;
  caller.start_door(bbs.path(), door_env(bbs));
  // Gives the door time to get from start-up to the held user file, so that the signal meets a
  // running session.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  caller.signal_door(SIGTERM);
  const int code = caller.wait_exit(5000);
  // wait_exit returns -1 on a timeout, so this checks that the door ended, whatever its code.
  EXPECT_NE(code, -1);
  EXPECT_EQ(bbs.log_texts().back(), "Exiting door");
  EXPECT_EQ(bbs.lines("DOOR.SYS").at(0), "COM1:") << "the drop file is written back";
}

}  // namespace
}  // namespace e2e
