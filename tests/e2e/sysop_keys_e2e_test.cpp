// The sysop's keys on a real console: Tarnwell runs in a tmux pane while the
// BBS holds the user file locked, so the door sits in its retry loop with
// the kernel running, and the sysop presses a key.
#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bbs_fixture.h"
#include "tmux_pane.h"

namespace e2e {
namespace {

using console_test::TmuxPane;
using console_test::wait_until;
using ::testing::HasSubstr;

struct KeyCase {
  const char* key;        // tmux key name
  int errorlevel;
  const char* log_close;  // the closing log line
  const char* security;   // DOOR.SYS line 15 written back
};

const KeyCase kKeys[] = {
    {"M-h", 2, "System operator terminating call, exiting door", "255"},
    {"M-d", 5, "System operator returning user to BBS, exiting door", "255"},
    {"M-l", 2, "System operator terminating call, exiting door", "0"},
};

TEST(SysopKeys, EndTheSessionWhileTheDoorWaits) {
  ASSERT_TRUE(console_test::tmux_available()) << "tmux is not installed (scripts/install-packages installs it)";
  for (const KeyCase& c : kKeys) {
    SCOPED_TRACE(c.key);
    BbsDirectory bbs;
    FileLock lock(bbs.file("SFUSERS.DAT"));
    ASSERT_TRUE(lock.locked());
    TmuxPane pane(80, 25, {"TERM=xterm-256color", "LANG=C.UTF-8"});
    ASSERT_TRUE(pane.started());
    pane.type("cd " + bbs.path() + " && " + tarnwell_path() + " TARNWELL.CFG; echo EXIT=$?\n");
    ASSERT_TRUE(wait_until([&] { return pane.capture(false).find("[Node:") != std::string::npos; }, 10000))
        << pane.capture(false);
    pane.press(c.key);
    // The typed command holds "EXIT=$?" too; only a number means the door ended.
    const std::regex ended("EXIT=[0-9]");
    ASSERT_TRUE(wait_until([&] { return std::regex_search(pane.capture(false, 50), ended); }, 20000))
        << pane.capture(false, 50);
    EXPECT_THAT(pane.capture(false, 50), HasSubstr("EXIT=" + std::to_string(c.errorlevel)));
    const std::vector<std::string> log = bbs.log_texts();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), c.log_close);
    EXPECT_EQ(bbs.lines("DOOR.SYS").at(14), c.security);
  }
}

}  // namespace
}  // namespace e2e
