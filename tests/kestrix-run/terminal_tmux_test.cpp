// kestrix-run at a real terminal (a tmux pane): your terminal becomes the
// caller's, the door's code page 437 shows as UTF-8 and what you type
// reaches the door, and the terminal's settings come back as they were
// whether the door ends the call or you hang up with Ctrl-].
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tmux_pane.h"

namespace {

using console_test::TmuxPane;
using console_test::wait_until;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class KestrixRunAtATerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(console_test::tmux_available()) << "tmux is not installed (scripts/install-packages installs it)";
    pane_ = std::make_unique<TmuxPane>(80, 25, std::vector<std::string>{"TERM=xterm-256color", "LANG=C.UTF-8",
                                                                          "KESTRIX_CONSOLE=none", "PATH=/usr/bin:/bin"});
    ASSERT_TRUE(pane_->started());
    dir_ = pane_->directory();
    std::ofstream(dir_ + "/GUESS.CFG") << read_file(std::string(KESTRIX_EXAMPLES_DIR) + "/guess/GUESS.CFG")
                                       << "Seed 12345\nCallerCharset CP437\n";  // the first number is 31
    std::ofstream(dir_ + "/GUESS.ANS", std::ios::binary) << read_file(std::string(KESTRIX_EXAMPLES_DIR) + "/guess/GUESS.ANS");
  }

  // Runs the trial in the pane with the terminal's settings taken before
  // and after it.
  void start_trial() {
    pane_->type("cd " + dir_ + " && stty -a > before && " + std::string(KESTRIX_RUN_PATH) + " --security 20 -- " +
                GUESS_PATH + " GUESS.CFG; stty -a > after; echo trial-$((6*7))\n");
  }
  bool shows(const std::string& text) {
    return wait_until([&] { return pane_->capture(false, 50).find(text) != std::string::npos; }, 10000);
  }
  void expect_terminal_restored() {
    ASSERT_TRUE(shows("trial-42"));  // not the command line's own text
    EXPECT_EQ(read_file(dir_ + "/after"), read_file(dir_ + "/before"));
  }

  std::unique_ptr<TmuxPane> pane_;
  std::string dir_;
};

TEST_F(KestrixRunAtATerminal, ShowsTheDoorsArtAsUtf8TakesKeysAndGivesTheTerminalBack) {
  start_trial();
  ASSERT_TRUE(shows("GUESS THE NUMBER"));
  EXPECT_TRUE(shows("\u2554\u2550\u2550")) << pane_->capture(false, 50);  // the art's double-line corner, CP437 0xC9 0xCD
  ASSERT_TRUE(shows("Guess 1:"));
  pane_->type("50");
  pane_->press("Enter");
  ASSERT_TRUE(shows("Lower."));
  pane_->type("31");
  pane_->press("Enter");
  ASSERT_TRUE(shows("31 it is, in 2 tries!"));
  pane_->type("N");
  ASSERT_TRUE(shows("the door ended with errorlevel 0"));
  expect_terminal_restored();
}

TEST_F(KestrixRunAtATerminal, CtrlBracketHangsUpAndGivesTheTerminalBack) {
  start_trial();
  ASSERT_TRUE(shows("Guess 1:"));
  pane_->press("C-]");
  ASSERT_TRUE(shows("The caller hung up: you (Ctrl-])."));
  expect_terminal_restored();
}

}  // namespace
