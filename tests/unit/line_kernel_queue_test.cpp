// What the kernel still holds of a line's output counts as pending, where
// the kernel tells; a socket ends without a reset; and what a pty's slave
// can and cannot see of the bytes its master has not read.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "pty_pair.h"

namespace host {
namespace {

using test::read_fd;
using test::write_line;

using LineKernelQueueTest = test::LineHostTest;

// Two ends of a loopback TCP connection: [0] for the door, [1] the caller's,
// whose receive buffer is `caller_buffer` bytes when not 0 (so that the
// door's kernel holds what the caller has not taken).
bool tcp_pair(int ends[2], int caller_buffer = 0) {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(listener);
    return false;
  }
  ends[1] = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (caller_buffer > 0) setsockopt(ends[1], SOL_SOCKET, SO_RCVBUF, &caller_buffer, sizeof caller_buffer);
  const bool connected = connect(ends[1], reinterpret_cast<sockaddr*>(&address), size) == 0;
  ends[0] = connected ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  ::close(listener);
  return ends[0] >= 0;
}

// The caller reads nothing: once the line's own queue has gone to the
// kernel, the kernel's share keeps output pending; once the caller has read
// it all, nothing is.
TEST_F(LineKernelQueueTest, WhatTheKernelHoldsIsPendingUntilTheCallerReadsIt) {
  static const struct {
    const char* name;
    int (*make)(int ends[2]);
  } kinds[] = {
      {"a Unix-domain socket", [](int ends[2]) { return socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends); }},
      {"a pipe", [](int ends[2]) {
         int p[2];
         const int made = pipe2(p, O_CLOEXEC);
         ends[0] = p[1];  // the door writes, the caller reads
         ends[1] = p[0];
         return made;
       }},
      {"TCP", [](int ends[2]) { return tcp_pair(ends) ? 0 : -1; }},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    int ends[2] = {-1, -1};
    ASSERT_EQ(kind.make(ends), 0);
    std::string error;
    auto line = open_line("fd:" + std::to_string(ends[0]), &error);
    ASSERT_TRUE(line) << error;
    const std::string text(3000, 'k');  // less than any kernel buffer holds
    ASSERT_EQ(write_line(*line, text), text.size());
    // TCP counts what the caller's kernel has not acknowledged: on
    // loopback that is over at once, so only the others can be seen here.
    if (std::string(kind.name) != "TCP") {
      EXPECT_GE(line->output_pending(), text.size()) << "all of it in the kernel, unread";
    }
    EXPECT_EQ(read_fd(ends[1], text.size()), text);
    EXPECT_EQ(line->output_pending(), 0u);
    line.reset();
    ::close(ends[0]);
    ::close(ends[1]);
  }
}

// Hanging up on a slow caller whose keys the door never read, while the
// kernel still holds the screen's end: a close would reset the connection
// and throw that away. The caller gets every byte and then the end of the
// stream, never a reset.
TEST_F(LineKernelQueueTest, HangingUpOnTcpDeliversEverythingThenTheEndNotAReset) {
  int ends[2] = {-1, -1};
  ASSERT_TRUE(tcp_pair(ends, 4096));
  std::string error;
  auto line = open_line("fd:" + std::to_string(ends[0]), &error);
  ASSERT_TRUE(line) << error;
  test::write_fd(ends[1], "keys the door never reads");
  const std::string screen(200000, '#');
  std::string got;
  int last_errno = 0;
  std::thread caller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // reads late
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(ends[1], buffer, sizeof buffer);
      if (n > 0) {
        got.append(buffer, static_cast<size_t>(n));
        continue;
      }
      last_errno = n < 0 ? errno : 0;
      break;
    }
    ::close(ends[1]);  // the caller's side ends too, as a telnet client's does
  });
  size_t sent = 0;
  while (sent < screen.size()) sent += write_line(*line, screen.substr(sent));
  line->set_dtr(false);
  caller.join();
  EXPECT_EQ(last_errno, 0) << "the caller's read failed: " << std::strerror(last_errno);
  EXPECT_EQ(got.size(), screen.size());
  EXPECT_TRUE(got == screen);
  EXPECT_FALSE(line->carrier());
}

// What a pty's slave can tell of the bytes the master has not read, found
// on Linux: nothing (TIOCOUTQ says 0, so the line has nothing pending once
// the pty took the bytes), and the master can still read every byte after
// the slave has closed. So the door waits until the pty has taken
// everything, and a reader that goes on reading loses nothing.
TEST_F(LineKernelQueueTest, APtysUnreadBytesAreInvisibleToTheSlaveAndOutliveIt) {
  test::PtyPair pair;
  ASSERT_TRUE(pair.ok());
  pair.close_slave();
  std::string error;
  auto line = open_line(pair.slave_name, &error);
  ASSERT_TRUE(line) << error;
  const std::string text(3000, 'p');
  ASSERT_EQ(write_line(*line, text), text.size());
  pollfd arrived{pair.master, POLLIN, 0};
  ASSERT_EQ(poll(&arrived, 1, 2000), 1);  // the pty hands the bytes over in the background
  int unread = 0;
  ASSERT_EQ(ioctl(pair.master, FIONREAD, &unread), 0);
  EXPECT_GT(unread, 0) << "the master has bytes to read";
  EXPECT_EQ(line->output_pending(), 0u) << "yet the slave sees none pending";
  line.reset();  // the door's side closes
  EXPECT_EQ(read_fd(pair.master, text.size()), text) << "the master reads them all the same";
}

}  // namespace
}  // namespace host
