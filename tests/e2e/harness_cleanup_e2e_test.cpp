// No door outlives its test: whichever way a test ends (a failed assertion
// returns at once), the door it started goes with the harness object that
// started it. Each case leaves a door that would wait ten minutes for a
// caller, ends the object and finds nothing of the door left.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "bbs_fixture.h"
#include "local_port.h"
#include "tmux_pane.h"

namespace e2e {
namespace {

using console_test::wait_until;

bool gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

// A door that nobody calls waits on its listen: line for ten minutes.
std::string waiting_line() { return "KESTRIX_COM1=listen:127.0.0.1:" + std::to_string(free_port()) + ",wait=600"; }

TEST(HarnessCleanup, ADoorProcessEndsWithItsObject) {
  BbsDirectory bbs;
  bbs.set_remote_port(1);
  pid_t pid = -1;
  {
    const std::unique_ptr<DoorProcess> door = bbs.start({waiting_line()});
    pid = door->pid();
    ASSERT_GT(pid, 0);
    ASSERT_FALSE(wait_until([&] { return gone(pid); }, 300)) << "the door waits for its caller";
  }
  EXPECT_TRUE(gone(pid)) << "killed and reaped with its object";
}

TEST(HarnessCleanup, AnythingStartedInAPaneEndsWithThePane) {
  ASSERT_TRUE(console_test::tmux_available()) << "tmux is not installed (scripts/install-packages installs it)";
  BbsDirectory bbs;
  bbs.set_remote_port(1);
  const std::string pid_file = bbs.file("door.pid");
  {
    console_test::TmuxPane pane(80, 25, {"TERM=xterm-256color"});
    ASSERT_TRUE(pane.started());
    // In the background, as the telnet tests start their doors: the pane's
    // hang-up reaches only its foreground job.
    pane.type("(cd " + bbs.path() + " && KESTRIX_CONSOLE=none " + waiting_line() + " exec " + tarnwell_path() +
              " TARNWELL.CFG) & echo $! > " + pid_file + "\n");
    ASSERT_TRUE(wait_until([&] { return bbs.exists("door.pid") && !bbs.read("door.pid").empty(); }, 5000));
  }
  const pid_t pid = static_cast<pid_t>(std::stol(bbs.read("door.pid")));
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(wait_until([&] { return gone(pid); }, 3000)) << "the door in the pane's background is gone";
}

}  // namespace
}  // namespace e2e
