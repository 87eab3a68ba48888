// The console of every door a BBS starts is served on its socket, whether
// or not the door also draws on a terminal: a sysop attaches from another
// terminal and the sysop's keys work there, under ENiGMA's socket mode
// (the door's standard streams are a pty nobody watches) and Synchronet's
// standard I/O and socket modes.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bbs_fixture.h"
#include "bbs_launch.h"
#include "tmux_pane.h"

namespace e2e {
namespace {

using console_test::TmuxPane;
using console_test::wait_until;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

std::string real_sample(const std::string& name) {
  std::ifstream in(std::string(KESTRIX_TEST_DATA) + "/dropfiles/real/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(BbsConsole, TheSysopAttachesToEveryDoorABbsStarts) {
  ASSERT_TRUE(console_test::tmux_available()) << "tmux is not installed (scripts/install-packages installs it)";
  static const struct {
    const char* name;
    const char* sample;
    const char* file;
    std::vector<std::string> arguments;  // before the configuration; {node}/ is the node directory
    CallerLine line;
    int socket_fd;
    const char* node_shown;
  } cases[] = {
      {"ENiGMA socket mode", "enigma/DOOR.SYS", "DOOR.SYS",
       {"-d", "{node}/DOOR.SYS", "--line", "connect:127.0.0.1:{port}"}, CallerLine::kServerPort, kSocketFd,
       "[Node: 3]"},
      {"Synchronet standard I/O", "synchronet/DOOR32.SYS.stdio", "DOOR32.SYS", {"-d", "{node}/DOOR32.SYS"},
       CallerLine::kStdioPty, kSocketFd, "[Node: 1]"},
      {"Synchronet socket", "synchronet/DOOR32.SYS.socket", "DOOR32.SYS",
       {"-d", "{node}/DOOR32.SYS", "-s", "15", "--no-telnet"}, CallerLine::kInheritedSocket, 15, "[Node: 1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BbsDirectory door;
    door.remove("DOOR.SYS");
    std::string config = door.read("TARNWELL.CFG");
    config.replace(config.find("TARNWELL.LOG"), 12, door.file("TARNWELL.LOG"));
    door.write("TARNWELL.CFG", config);
    TempDir node, runtime;
    node.write(c.file, real_sample(c.sample));

    BbsLaunch launch;
    launch.directory = door.path();
    launch.program = tarnwell_command(c.arguments, node.path(), door.file("TARNWELL.CFG"));
    // The console as a BBS leaves it: nothing switched off.
    launch.environment = {"KESTRIX_CONSOLE=", "TERM=xterm-256color", "XDG_RUNTIME_DIR=" + runtime.path()};
    launch.line = c.line;
    launch.socket_fd = c.socket_fd;
    auto lock = std::make_unique<FileLock>(door.file("PHONES.TXT"));
    ASSERT_TRUE(lock->locked());
    launch.when_seen = "Status.....";
    bool attached = false;
    std::string pane_text;
    launch.after_keys = [&] {
      TmuxPane pane(80, 25, {"TERM=xterm-256color", "LANG=C.UTF-8", "XDG_RUNTIME_DIR=" + runtime.path()});
      pane.type(tarnwell_path() + " --attach\n");
      attached = wait_until([&] { return pane.capture(false).find(c.node_shown) != std::string::npos; }, 10000);
      if (attached) {
        pane.press("M-h");  // the sysop hangs up from the attached console
        wait_until([&] { return pane.capture(false).find("has ended") != std::string::npos; }, 10000);
      }
      pane_text = pane.capture(false, 50);
      lock.reset();
    };

    const BbsRun run = launch_as_bbs(launch);
    EXPECT_TRUE(attached) << pane_text << run.standard_error;
    EXPECT_EQ(run.exit_code, 2) << run.standard_error;
    EXPECT_THAT(door.log_texts(), Contains("System operator terminating call, exiting door"));
    EXPECT_THAT(run.received, Not(HasSubstr("[F9]=Help"))) << "the status line stays the sysop's";
  }
}

}  // namespace
}  // namespace e2e
