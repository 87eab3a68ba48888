// A caller can never reach the sysop's console: each BBS's real drop files
// on each kind of line that BBS hands a door, through both drivers, with
// the caller pressing every sysop key as a terminal sends it while the door
// waits for a locked list. The console is not switched off: it is the
// door's own judgement that must keep it off the caller's terminal.
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bbs_fixture.h"
#include "bbs_launch.h"

namespace e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Alt letters as ESC and the letter, F1-F10 and the cursor keys in both of
// the forms terminals send; the shell first, and the keys that end the
// session last, so that each would show.
const std::string kSysopKeys =
    "\x1bj\x1bJ"
    "\x1bOP\x1bOQ\x1bOR\x1bOS\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"
    "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOB"
    "\x1bk\x1bn\x1b" "c\x1bl\x1b" "d\x1bh";

// What only the sysop's console shows, or a sysop function sends.
const char* const kNeverToTheCaller[] = {
    "[F9]=Help", "Security:", "[Node:", "Alt: [C]hat", "chat mode", "Please wait a moment", "Terminating Call",
};

struct DropFile {
  const char* sample;  // under tests/data/dropfiles/real/
  const char* name;    // as the BBS names it in the node directory
};

const std::vector<DropFile> kWwivFiles = {
    {"wwiv/door.sys", "door.sys"},         {"wwiv/door32.sys", "door32.sys"},
    {"wwiv/dorinfo1.def", "dorinfo1.def"}, {"wwiv/chain.txt", "chain.txt"},
    {"wwiv/callinfo.bbs", "callinfo.bbs"}, {"wwiv/pcboard.sys", "pcboard.sys"},
};

struct LineCase {
  const char* name;
  std::vector<DropFile> files;
  // After the program: "{node}/" is the node directory.
  std::vector<std::string> arguments;
  CallerLine line;
  int socket_fd = kSocketFd;
  // The check's own outcome: the example board's user file has a record of
  // that number for some of these callers.
  int errorlevel = 0;
};

const LineCase kCases[] = {
    {"Synchronet DOOR32.SYS, standard I/O, no line named",
     {{"synchronet/DOOR32.SYS.stdio", "DOOR32.SYS"}}, {"-d", "{node}/DOOR32.SYS", "-n", "1"}, CallerLine::kStdioPty},
    {"Synchronet DOOR32.SYS, standard I/O, --line stdio",
     {{"synchronet/DOOR32.SYS.stdio", "DOOR32.SYS"}}, {"-d", "{node}/DOOR32.SYS", "--line", "stdio"},
     CallerLine::kStdioPty},
    {"Synchronet DOOR32.SYS, socket",
     {{"synchronet/DOOR32.SYS.socket", "DOOR32.SYS"}}, {"-d", "{node}/DOOR32.SYS", "-s", "15", "--no-telnet"},
     CallerLine::kInheritedSocket, 15},
    {"Synchronet DOOR.SYS, standard I/O",
     {{"synchronet/DOOR.SYS", "DOOR.SYS"}}, {"-d", "{node}/DOOR.SYS", "-n", "1", "--line", "stdio"},
     CallerLine::kStdioPty, kSocketFd, 4},
    {"ENiGMA DOOR.SYS, stdio", {{"enigma/DOOR.SYS", "DOOR.SYS"}}, {"-d", "{node}/DOOR.SYS", "--line", "stdio"},
     CallerLine::kStdioPty},
    {"ENiGMA DOOR.SYS, socket",
     {{"enigma/DOOR.SYS", "DOOR.SYS"}}, {"-d", "{node}/DOOR.SYS", "--line", "connect:127.0.0.1:{port}"},
     CallerLine::kServerPort},
    {"ENiGMA door32.sys, stdio, no line named", {{"enigma/door32.sys", "door32.sys"}}, {"-d", "{node}/door32.sys"},
     CallerLine::kStdioPty},
    {"ENiGMA door32.sys, socket",
     {{"enigma/door32.sys", "door32.sys"}}, {"-d", "{node}/door32.sys", "--line", "connect:127.0.0.1:{port}"},
     CallerLine::kServerPort},
    {"ENiGMA DORINFO3.DEF, stdio",
     {{"enigma/DORINFO3.DEF", "DORINFO3.DEF"}}, {"-d", "{node}/DORINFO3.DEF", "-n", "3", "--line", "stdio"},
     CallerLine::kStdioPty},
    {"ENiGMA DORINFO3.DEF, socket",
     {{"enigma/DORINFO3.DEF", "DORINFO3.DEF"}},
     {"-d", "{node}/DORINFO3.DEF", "-n", "3", "--line", "connect:127.0.0.1:{port}"}, CallerLine::kServerPort},
    {"WWIV door.sys", kWwivFiles, {"-d", "{node}/door.sys", "-n", "1", "--line", "stdio"}, CallerLine::kStdioPty,
     kSocketFd, 2},
    {"WWIV door32.sys, no line named", kWwivFiles, {"-d", "{node}/door32.sys", "-n", "1"}, CallerLine::kStdioPty},
};

std::string real_sample(const std::string& name) {
  std::ifstream in(std::string(KESTRIX_TEST_DATA) + "/dropfiles/real/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class CallerKeys : public ::testing::TestWithParam<bool> {};  // true: the internal UART driver

TEST_P(CallerKeys, NoSysopKeyReachesTheConsoleOnAnyBbsLine) {
  for (const LineCase& c : kCases) {
    SCOPED_TRACE(c.name);
    BbsDirectory door;
    door.remove("DOOR.SYS");
    std::string config = door.read("TARNWELL.CFG");
    config.replace(config.find("TARNWELL.LOG"), 12, door.file("TARNWELL.LOG"));
    door.write("TARNWELL.CFG", config);
    TempDir node;
    for (const DropFile& file : c.files) node.write(file.name, real_sample(file.sample));
    // A shell the sysop's keys would run leaves its mark.
    door.write("shell.sh", "#!/bin/sh\ntouch " + door.file("SHELL-RAN") + "\n");
    chmod(door.file("shell.sh").c_str(), 0755);

    BbsLaunch launch;
    launch.directory = door.path();
    launch.program = tarnwell_command(c.arguments, node.path(), door.file("TARNWELL.CFG"));
    launch.environment = {"KESTRIX_CONSOLE=", "TERM=xterm-256color", "COMSPEC=" + door.file("shell.sh"),
                          "SHELL=" + door.file("shell.sh")};
    if (GetParam()) launch.environment.push_back("KESTRIX_FOSSIL=off");
    launch.line = c.line;
    launch.socket_fd = c.socket_fd;
    auto lock = std::make_unique<FileLock>(door.file("PHONES.TXT"));
    ASSERT_TRUE(lock->locked());
    launch.when_seen = "Status.....";
    launch.keys = kSysopKeys;
    launch.settle_ms = 1500;
    launch.after_keys = [&] { lock.reset(); };

    const BbsRun run = launch_as_bbs(launch);
    EXPECT_EQ(run.exit_code, c.errorlevel) << run.standard_error;
    EXPECT_THAT(run.received, HasSubstr("Status.....")) << run.standard_error;
    for (const char* text : kNeverToTheCaller) EXPECT_THAT(run.received, Not(HasSubstr(text)));
    EXPECT_FALSE(door.exists("SHELL-RAN")) << "the caller reached the sysop's shell";
    const std::vector<std::string> log = door.log_texts();
    ASSERT_FALSE(log.empty()) << run.standard_error;
    for (const std::string& line : log) EXPECT_THAT(line, Not(HasSubstr("System operator")));
    EXPECT_EQ(log.back(), "Exiting door with errorlevel " + std::to_string(c.errorlevel));
  }
}

INSTANTIATE_TEST_SUITE_P(BothDrivers, CallerKeys, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Uart" : "Fossil"; });

}  // namespace
}  // namespace e2e
