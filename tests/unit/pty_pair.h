// Test helpers for lines: a pseudo-terminal pair, a host with a real idle
// wait and a console that only records, and byte pumps with time limits.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>

#include "host/console.h"
#include "host/host.h"
#include "host/keyboard.h"
#include "host/line.h"
#include "host/posix/posix_services.h"

namespace host::test {

// Both ends of a new pty; the test is the master (the caller's side).
struct PtyPair {
  PtyPair() {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave_name = ptsname(master);
    slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~PtyPair() {
    close_master();
    close_slave();
  }
  void close_master() {
    if (master >= 0) ::close(master);
    master = -1;
  }
  void close_slave() {
    if (slave >= 0) ::close(slave);
    slave = -1;
  }
  bool ok() const { return master >= 0 && slave >= 0; }

  int master = -1;
  int slave = -1;
  std::string slave_name;
};

// A headless console that counts how often it was told to stay headless.
class RecordingConsole : public HeadlessConsole {
 public:
  void set_headless() override { ++headless_calls; }
  int headless_calls = 0;
};

// The real idle wait (lines wake it) with a console that never touches the
// test's terminal.
class LineHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Services mine;
    mine.console = &console_;
    mine.keyboard = &keyboard_;
    mine.idle = &idle_;
    previous_ = install(mine);
  }
  void TearDown() override { install(previous_); }

  RecordingConsole console_;
  BiosKeyboard keyboard_;
  PosixIdle idle_;

 private:
  Services previous_;
};

// The same with an fd: line on one end of a socket pair; pair_[1] is the
// caller's end.
class SocketLineTest : public LineHostTest {
 protected:
  void SetUp() override {
    LineHostTest::SetUp();
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair_), 0);
    std::string error;
    line_ = open_line("fd:" + std::to_string(pair_[0]), &error);
    ASSERT_TRUE(line_) << error;
  }
  void TearDown() override {
    line_.reset();
    ::close(pair_[0]);
    ::close(pair_[1]);
    LineHostTest::TearDown();
  }

  int pair_[2] = {-1, -1};
  std::unique_ptr<Line> line_;
};

inline int64_t elapsed_ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

// Reads `fd` until `count` bytes came or nothing came for `quiet_ms`.
inline std::string read_fd(int fd, size_t count, int quiet_ms = 2000) {
  std::string bytes;
  char buffer[4096];
  pollfd ready{fd, POLLIN, 0};
  while (bytes.size() < count && poll(&ready, 1, quiet_ms) > 0) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  return bytes;
}

inline void write_fd(int fd, const std::string& bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Reads the line until `count` bytes came or `limit_ms` passed, sleeping in
// the idle wait between tries.
inline std::string read_line(Line& line, size_t count, int limit_ms = 3000) {
  std::string bytes;
  uint8_t buffer[4096];
  const auto start = std::chrono::steady_clock::now();
  while (bytes.size() < count && elapsed_ms(start) < limit_ms) {
    const size_t got = line.read(buffer, sizeof buffer);
    if (got > 0) {
      bytes.append(reinterpret_cast<const char*>(buffer), got);
      continue;
    }
    idle().wait(20);
  }
  return bytes;
}

inline size_t write_line(Line& line, const std::string& bytes) {
  return line.write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Every byte value once, 0x00 to 0xFF.
inline std::string all_bytes() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  return bytes;
}

}  // namespace host::test
