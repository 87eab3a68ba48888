// A denial holds to the end: Tarnwell fixes its outcome before the denial
// screen, so whatever ends the door while the screen is shown, at its page
// prompt or during DENIALWAIT (a signal, the caller hanging up, the sysop's
// keys, the time or the inactivity limit), the BBS gets the denial's
// errorlevel, the log the reason, what happened on top and the closing
// line, and the drop file is written back. The sysop's console runs in a
// tmux pane while the caller is on a pty the test holds, on both drivers.
#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <thread>

#include "bbs_fixture.h"
#include "remote_caller.h"
#include "tmux_pane.h"

namespace e2e {
namespace {

using console_test::TmuxPane;
using console_test::wait_until;
using ::testing::Contains;

constexpr const char kDenialLine[] = "**** User denied access due to phone number ****";
constexpr const char kScreenEnd[] = "End of the denial screen";

struct Driver {
  const char* name;
  const char* environment;  // for the door's command line
};
const Driver kDrivers[] = {{"FOSSIL", ""}, {"internal UART driver", "KESTRIX_FOSSIL=off "}};

// Where the door is when the ending comes.
struct Stage {
  const char* name;
  void (*prepare)(BbsDirectory&);
  const char* reached;  // what the caller has seen by then
};

void long_denial_screen(BbsDirectory& bbs) {
  std::string screen;
  for (int line = 1; line <= 60; ++line) screen += "Line " + std::to_string(line) + " of the denial\r\n";
  bbs.remove("NUMBER.ANS");
  bbs.write("NUMBER.ASC", screen);
}

void denial_wait(BbsDirectory& bbs) {
  bbs.remove("NUMBER.ANS");
  bbs.write("NUMBER.ASC", std::string("Calls from this number are refused.\r\n") + kScreenEnd + "\r\n");
  bbs.add_line("TARNWELL.CFG", "DENIALWAIT 30");
}

const Stage kStages[] = {
    {"at the denial's page prompt", long_denial_screen, "Continue?"},
    {"during DENIALWAIT", denial_wait, kScreenEnd},
};

// What the test holds while the door runs.
struct Run {
  RemoteCaller& caller;
  TmuxPane& pane;
  pid_t door;
};

struct Ending {
  const char* name;
  void (*prepare)(BbsDirectory&);
  std::function<void(Run&)> act;
  const char* logged;    // the line on top, before the closing line
  const char* security;  // DOOR.SYS line 15 written back
};

void nothing(BbsDirectory&) {}
std::function<void(Run&)> signal_with(int signo) {
  return [signo](Run& run) { kill(run.door, signo); };
}
std::function<void(Run&)> press(const char* key) {
  return [key](Run& run) { run.pane.press(key); };
}

const Ending kEndings[] = {
    {"SIGHUP", nothing, signal_with(SIGHUP), "Ended by SIGHUP after the door chose its outcome", "255"},
    {"SIGTERM", nothing, signal_with(SIGTERM), "Ended by SIGTERM after the door chose its outcome", "255"},
    {"SIGINT", nothing, signal_with(SIGINT), "Ended by SIGINT after the door chose its outcome", "255"},
    {"the caller hangs up", nothing, [](Run& run) { run.caller.hang_up(); },
     "Carrier lost after the door chose its outcome", "255"},
    {"Alt-H", nothing, press("M-h"), "System operator terminating call after the door chose its outcome", "255"},
    {"Alt-L", nothing, press("M-l"), "System operator locking the user out after the door chose its outcome", "0"},
    {"Alt-D", nothing, press("M-d"), "System operator returning user to BBS after the door chose its outcome",
     "255"},
    {"the time runs out (the sysop takes the last minute)",
     [](BbsDirectory& bbs) {
       bbs.set_line("DOOR.SYS", 18, "60");
       bbs.set_line("DOOR.SYS", 19, "1");
     },
     press("Down"), "User's time limit expired after the door chose its outcome", "255"},
    {"the caller is idle too long", [](BbsDirectory& bbs) { bbs.add_line("TARNWELL.CFG", "InactivityTimeout 3"); },
     [](Run&) {}, "User keyboard inactivity time limit exceeded after the door chose its outcome", "255"},
};

pid_t read_pid(const std::string& path) {
  std::ifstream in(path);
  pid_t pid = -1;
  in >> pid;
  return pid;
}

void run_table(const Driver& driver, const Stage& stage) {
  ASSERT_TRUE(console_test::tmux_available()) << "tmux is not installed (scripts/install-packages installs it)";
  for (const Ending& ending : kEndings) {
    SCOPED_TRACE(std::string(driver.name) + ", " + stage.name + ": " + ending.name);
    BbsDirectory bbs;
    bbs.set_remote_port(1);
    bbs.set_caller_record(2);  // on the phone list
    bbs.set_line("DOOR.SYS", 10, "Jane Caller");
    bbs.add_line("TARNWELL.CFG", "ConsoleSocket off");
    stage.prepare(bbs);
    ending.prepare(bbs);
    const std::string security = bbs.lines("DOOR.SYS").at(14);
    RemoteCaller caller;
    ASSERT_TRUE(caller.ready());
    TmuxPane pane(80, 25, {"TERM=xterm-256color", "LANG=C.UTF-8", "TZ=UTC"});
    ASSERT_TRUE(pane.started());
    const std::string pid_file = bbs.file("door.pid");
    pane.type("cd " + bbs.path() + " && sh -c 'echo $$ > " + pid_file + "; exec env " + driver.environment +
              "KESTRIX_COM1=" + caller.line_path() + " " + tarnwell_path() + " TARNWELL.CFG'; echo EXIT=$?\n");
    ASSERT_TRUE(caller.wait_for(stage.reached, 15000)) << caller.received();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into the prompt or the wait
    ASSERT_TRUE(wait_until([&] { return pane.capture(false).find("[Node:") != std::string::npos; }, 10000))
        << pane.capture(false);
    Run run{caller, pane, read_pid(pid_file)};
    ASSERT_GT(run.door, 0);
    ending.act(run);
    // The caller keeps reading, as a terminal does, while the door ends.
    const std::regex ended("EXIT=[0-9]");
    ASSERT_TRUE(wait_until(
        [&] {
          caller.wait_for("\x01never", 20);
          return std::regex_search(pane.capture(false, 50), ended);
        },
        30000))
        << pane.capture(false, 50);
    EXPECT_NE(pane.capture(false, 50).find("EXIT=2"), std::string::npos) << pane.capture(false, 50);
    const std::vector<std::string> log = bbs.log_texts();
    EXPECT_THAT(log, Contains(kDenialLine));
    ASSERT_GE(log.size(), 2u) << bbs.read("TARNWELL.LOG");
    EXPECT_EQ(log[log.size() - 2], ending.logged) << bbs.read("TARNWELL.LOG");
    EXPECT_EQ(log.back(), "Exiting door with errorlevel 2");
    const std::vector<std::string> written = bbs.lines("DOOR.SYS");
    ASSERT_EQ(written.size(), 52u) << "written back whole";
    EXPECT_EQ(written.at(9), "JANE CALLER");
    EXPECT_EQ(written.at(14), std::string(ending.security) == "0" ? "0" : security);
  }
}

TEST(DenialHolds, AtThePagePromptWithTheFossilDriver) { run_table(kDrivers[0], kStages[0]); }
TEST(DenialHolds, AtThePagePromptWithTheUartDriver) { run_table(kDrivers[1], kStages[0]); }
TEST(DenialHolds, DuringTheDenialWaitWithTheFossilDriver) { run_table(kDrivers[0], kStages[1]); }
TEST(DenialHolds, DuringTheDenialWaitWithTheUartDriver) { run_table(kDrivers[1], kStages[1]); }

// A signal while the door probes a silent caller's terminal, before the
// application could open its log: the log still says how the door ended.
TEST(SignalEndings, DuringTheTerminalProbeAreLogged) {
  for (const Driver& driver : kDrivers) {
    SCOPED_TRACE(driver.name);
    BbsDirectory bbs;
    bbs.set_remote_port(1);
    RemoteCaller caller;
    ASSERT_TRUE(caller.ready());
    std::vector<std::string> environment = {bbs.dump_env()};
    if (*driver.environment != '\0') environment.push_back("KESTRIX_FOSSIL=off");
    caller.start_door(bbs.path(), environment);
    ASSERT_TRUE(caller.wait_for("\x1b[6n", 10000)) << "the probe's first question";
    caller.signal_door(SIGTERM);
    EXPECT_EQ(caller.wait_exit(10000), 128 + SIGTERM);
    const std::vector<std::string> log = bbs.log_texts();
    ASSERT_FALSE(log.empty()) << "the log says how the door ended";
    EXPECT_EQ(log.back(), "Ended by SIGTERM");
    EXPECT_EQ(bbs.lines("DOOR.SYS").size(), 52u) << "the drop file is written back";
  }
}

}  // namespace
}  // namespace e2e
