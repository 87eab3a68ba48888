// Terminal lines over pseudo-terminals: the pty kind, a device path (the
// pty's slave stands in for a serial device without modem wires) and stdio
// on a pty, as a BBS starts a door.
#include "host/posix/line_pty.h"

#include <sys/wait.h>
#include <termios.h>

#include <cstdio>
#include <memory>
#include <string>

#include "pty_pair.h"

namespace host {
namespace {

using test::all_bytes;
using test::PtyPair;
using test::read_fd;
using test::read_line;
using test::write_fd;
using test::write_line;

class LinePtyTest : public test::LineHostTest {};

termios settings_of(int fd) {
  termios settings{};
  EXPECT_EQ(tcgetattr(fd, &settings), 0);
  return settings;
}

// What a BBS's pty looks like before the door touches it.
termios make_cooked(int fd) {
  termios cooked = settings_of(fd);
  cooked.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
  cooked.c_iflag |= ICRNL | IXON;
  cooked.c_oflag |= OPOST | ONLCR;
  cooked.c_cflag |= CLOCAL;
  EXPECT_EQ(tcsetattr(fd, TCSANOW, &cooked), 0);
  return settings_of(fd);
}

void expect_raw(const termios& now, const char* name) {
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u) << name;
  EXPECT_EQ(now.c_iflag & (ICRNL | IXON | ISTRIP), 0u) << name;
  EXPECT_EQ(now.c_oflag & OPOST, 0u) << name;
  EXPECT_EQ(now.c_cflag & CSIZE, static_cast<tcflag_t>(CS8)) << name;
}

void expect_same(const termios& now, const termios& before, const char* name) {
  EXPECT_EQ(now.c_iflag, before.c_iflag) << name;
  EXPECT_EQ(now.c_oflag, before.c_oflag) << name;
  EXPECT_EQ(now.c_lflag, before.c_lflag) << name;
  EXPECT_EQ(now.c_cflag, before.c_cflag) << name;
}

TEST_F(LinePtyTest, DeviceIsRawWhileOpenAndRestoredAtClose) {
  PtyPair pair;
  ASSERT_TRUE(pair.ok());
  const termios before = make_cooked(pair.slave);
  std::string error;
  auto line = open_line(pair.slave_name, &error);
  ASSERT_TRUE(line) << error;
  const termios during = settings_of(pair.master);
  expect_raw(during, "device");
  EXPECT_EQ(during.c_cflag & CLOCAL, 0u) << "carrier must matter on a device";
  line.reset();
  expect_same(settings_of(pair.slave), before, "device after close");
}

TEST_F(LinePtyTest, DeviceRateIsTheNearestStandardSpeed) {
  PtyPair pair;
  ASSERT_TRUE(pair.ok());
  std::string error;
  auto line = open_line(pair.slave_name, &error);
  ASSERT_TRUE(line) << error;
  static const struct {
    uint32_t asked;
    speed_t set;
  } cases[] = {
      {2400, B2400}, {38400, B38400}, {115200, B115200}, {56000, B57600}, {14400, B9600},
      {16800, B19200}, {3000000, B921600}, {1, B50},
  };
  for (const auto& c : cases) {
    line->set_rate(c.asked);
    const termios now = settings_of(pair.master);
    EXPECT_EQ(cfgetospeed(&now), c.set) << c.asked;
  }
  EXPECT_TRUE(line->cts()) << "a device without modem wires has CTS";
}

TEST_F(LinePtyTest, PtyKindIsRawAndCarriesEveryByteBothWays) {
  std::string error;
  auto line = open_line("pty", &error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->name(), "pty");
  EXPECT_NE(pty_slave_name(*line).find("/dev/pts/"), std::string::npos);
  const int master = take_pty_master(*line);
  ASSERT_GE(master, 0);
  EXPECT_EQ(take_pty_master(*line), -1) << "the master is handed out once";
  expect_raw(settings_of(master), "pty");

  const std::string to_door = all_bytes() + "\r\n\r";
  write_fd(master, to_door);
  EXPECT_EQ(read_line(*line, to_door.size()), to_door);

  const std::string to_caller = all_bytes() + "\r\n";
  EXPECT_EQ(write_line(*line, to_caller), to_caller.size());
  EXPECT_EQ(read_fd(master, to_caller.size()), to_caller);
  EXPECT_EQ(line->output_pending(), 0u);

  line.reset();
  EXPECT_NE(settings_of(master).c_lflag & ICANON, 0u) << "the new pty's modes come back at close";
  ::close(master);
}

TEST_F(LinePtyTest, CarrierGoesWhenTheCallerHangsUp) {
  std::string error;
  {
    auto line = open_line("pty", &error);
    ASSERT_TRUE(line) << error;
    const int master = take_pty_master(*line);
    EXPECT_TRUE(line->carrier()) << "pty";
    ::close(master);
    EXPECT_FALSE(line->carrier()) << "pty";
    EXPECT_EQ(line->wait_fd(), -1) << "pty: a hung-up line does not wake the idle wait";
  }
  {
    PtyPair pair;
    ASSERT_TRUE(pair.ok());
    auto line = open_line(pair.slave_name, &error);
    ASSERT_TRUE(line) << error;
    EXPECT_TRUE(line->carrier()) << "device without modem wires";
    pair.close_master();
    EXPECT_FALSE(line->carrier()) << "device without modem wires";
  }
}

// carrier() asks for input in the same poll: a read right after a poll that
// found none is spared, and a byte that came in between is not lost but read
// the next time.
TEST_F(LinePtyTest, ReadAfterCarrierSparesTheKernelAndLosesNothing) {
  static const struct {
    const char* name;
    const char* before_poll;   // the caller sends this before carrier()
    const char* after_poll;    // and this between carrier() and the first read
    const char* first_read;
    const char* second_read;
  } cases[] = {
      {"nothing waiting", "", "", "", ""},
      {"waiting at the poll", "k", "", "k", ""},
      {"came after the poll", "", "k", "", "k"},
  };
  for (const auto& c : cases) {
    PtyPair pair;
    ASSERT_TRUE(pair.ok());
    std::string error;
    auto line = open_line(pair.slave_name, &error);
    ASSERT_TRUE(line) << error;
    write_fd(pair.master, c.before_poll);
    EXPECT_TRUE(line->carrier()) << c.name;
    write_fd(pair.master, c.after_poll);
    const auto read_now = [&line] {
      char buffer[16];
      return std::string(buffer, line->read(reinterpret_cast<uint8_t*>(buffer), sizeof buffer));
    };
    EXPECT_EQ(read_now(), c.first_read) << c.name;
    EXPECT_EQ(read_now(), c.second_read) << c.name;
  }
}

TEST_F(LinePtyTest, LoweringDtrHangsUpTheFarSide) {
  std::string error;
  auto line = open_line("pty", &error);
  ASSERT_TRUE(line) << error;
  const int master = take_pty_master(*line);
  auto far = open_line("fd:" + std::to_string(master), &error);
  ASSERT_TRUE(far) << error;
  EXPECT_TRUE(far->carrier());
  line->set_dtr(false);
  EXPECT_FALSE(line->carrier());
  EXPECT_FALSE(far->carrier());
  EXPECT_EQ(write_line(*line, "gone"), 4u) << "a line without carrier takes and drops";
  EXPECT_EQ(line->output_pending(), 0u);
  line->set_dtr(true);  // no way back, and no harm
  EXPECT_FALSE(line->carrier());
  far.reset();
  ::close(master);
}

// The door started on a pty as its standard input and output: the console
// goes headless, the terminal is raw, and the exit list puts it back.
TEST_F(LinePtyTest, StdioOnAPtyIsRawUntilTheProcessExits) {
  PtyPair pair;
  ASSERT_TRUE(pair.ok());
  const termios before = make_cooked(pair.slave);
  std::fflush(nullptr);  // the child must not repeat our buffered output
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(pair.slave, STDIN_FILENO);
    dup2(pair.slave, STDOUT_FILENO);
    std::string error;
    static std::unique_ptr<Line> line;  // left open: the exit list must restore
    line = open_line("stdio", &error);
    int failures = 0;
    if (!line) failures |= 1;
    if (console_.headless_calls == 0) failures |= 2;
    termios now{};
    tcgetattr(STDIN_FILENO, &now);
    if (now.c_lflag & (ICANON | ECHO)) failures |= 4;
    if (line && line->child_fd() != STDIN_FILENO) failures |= 8;
    if (line) write_line(*line, "hi\xff\r\n");
    std::exit(failures);
  }
  EXPECT_EQ(read_fd(pair.master, 5), "hi\xff\r\n");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1 no line, 2 console not headless, 4 not raw, 8 no child descriptor";
  expect_same(settings_of(pair.slave), before, "stdio after exit");
}

}  // namespace
}  // namespace host
