/*
 * Checks the emergency restore of terminal modes against a real pseudo-terminal. A test arms the
 * restore with the terminal's descriptor, the modes to bring back and a reset string, then
 * triggers it by a plain call. It reads the modes back with tcgetattr and the string from the
 * master side. The armed state lives outside the fixture, so teardown disarms before it closes the
 * descriptors.
 */
#include "host/posix/console_restore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace host {
namespace {

// A pseudo-terminal standing in for the sysop's terminal.
class RestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    terminal_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal_, 0);
  }
  void TearDown() override {
    disarm_emergency_restore();
    // Teardown runs even when an assertion in SetUp() failed, so either descriptor may still be
    // -1.
    if (terminal_ >= 0) close(terminal_);
    if (master_ >= 0) close(master_);
  }

  // Collects output until the terminal has been quiet for 50 ms. An empty result therefore costs
  // one full wait, and is how the tests show that nothing was sent.
  std::string drain_master() {
    std::string text;
    char buffer[256];
    pollfd ready{master_, POLLIN, 0};
    while (poll(&ready, 1, 50) > 0) {
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
    }
    return text;
  }

  int master_ = -1;
  int terminal_ = -1;
};

TEST_F(RestoreTest, PutsSavedModesBackAndSendsResetOnce) {
  termios cooked{};
  ASSERT_EQ(tcgetattr(terminal_, &cooked), 0);
  // Set by hand so that the checks after the restore do not rest on the modes a new
  // pseudo-terminal happens to have.
  cooked.c_lflag |= ICANON | ECHO;
  cooked.c_oflag &= ~OPOST;  // so the reset bytes arrive exactly as written
  ASSERT_EQ(tcsetattr(terminal_, TCSANOW, &cooked), 0);
  arm_emergency_restore(terminal_, cooked, "<reset>");

  termios raw = cooked;
  cfmakeraw(&raw);
  ASSERT_EQ(tcsetattr(terminal_, TCSANOW, &raw), 0);

  emergency_restore();
  termios now{};
  ASSERT_EQ(tcgetattr(terminal_, &now), 0);
  EXPECT_TRUE(now.c_lflag & ICANON);
  EXPECT_TRUE(now.c_lflag & ECHO);
  EXPECT_EQ(drain_master(), "<reset>");

  // Spent: a later signal must not send it again.
  ASSERT_EQ(tcsetattr(terminal_, TCSANOW, &raw), 0);
  emergency_restore();
  ASSERT_EQ(tcgetattr(terminal_, &now), 0);
  // Still raw: the spent restore left the modes alone as well as the string.
  EXPECT_FALSE(now.c_lflag & ICANON);
  EXPECT_EQ(drain_master(), "");
}

TEST_F(RestoreTest, DisarmedDoesNothing) {
  termios saved{};
  ASSERT_EQ(tcgetattr(terminal_, &saved), 0);
  arm_emergency_restore(terminal_, saved, "<reset>");
  disarm_emergency_restore();
  emergency_restore();
  EXPECT_EQ(drain_master(), "");
}

}  // namespace
}  // namespace host
