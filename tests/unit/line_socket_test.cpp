// Socket lines: an inherited socket (fd:N), connect:, unix: and listen:.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "pty_pair.h"

namespace host {
namespace {

using namespace std::string_literals;
using test::elapsed_ms;
using test::read_fd;
using test::read_line;
using test::write_fd;
using test::write_line;

// ECHO, SUPPRESS-GO-AHEAD both ways, BINARY both ways, NAWS, TTYPE.
const std::string kGreeting =
    "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xfb\x00\xff\xfd\x00\xff\xfd\x1f\xff\xfd\x18"s;

// Gives each test a connected pair of stream sockets: pair_[0] is the door's end, opened as a line
// through door_fd(), and pair_[1] is the caller's end, used raw.
class LineSocketTest : public test::LineHostTest {
 protected:
  void SetUp() override {
    LineHostTest::SetUp();
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair_), 0);
  }
  void TearDown() override {
    for (int fd : pair_) {
      // A test whose end is already closed sets that entry to -1. Otherwise this would close the
      // number a second time, and it may belong to another file by then.
      if (fd >= 0) ::close(fd);
    }
    LineHostTest::TearDown();
  }
  std::string door_fd() const { return "fd:" + std::to_string(pair_[0]); }
  int caller() const { return pair_[1]; }

  int pair_[2] = {-1, -1};
};

// A TCP listener on 127.0.0.1 with a port the kernel chose.
struct Listener {
  // Binding with port 0, left so by the empty initializer, lets the kernel choose; getsockname
  // then tells which port it was. If bind or listen fails, port stays 0, which a test can check.
  Listener() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 4) != 0) return;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
  }
  ~Listener() { close(); }
  void close() {
    if (fd >= 0) ::close(fd);
    // Makes a second close harmless, so a test may close early and still let the destructor run.
    fd = -1;
  }
  int fd = -1;
  uint16_t port = 0;
};

// Returns a connected descriptor the caller must close, or -1 when nobody accepts connections on
// the port.
int connect_loopback(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  ::close(fd);
  return -1;
}

TEST_F(LineSocketTest, InheritedSocketIsEightBitCleanAndLosesCarrierAtEof) {
  std::string error;
  auto line = open_line(door_fd(), &error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->child_fd(), pair_[0]);
  // A telnet line would swallow FF FB 01 as a command and read FF FF as a single FF. Without the
  // option all nine bytes must arrive as sent.
  const std::string negotiation_lookalike = "a\xff\xfb\x01\xff\xff" "z\r\n"s;
  write_fd(caller(), negotiation_lookalike);
  EXPECT_EQ(read_line(*line, negotiation_lookalike.size()), negotiation_lookalike);
  // Telnet would double this byte on the way out; here the caller must get just one.
  EXPECT_EQ(write_line(*line, "\xff"), 1u);
  EXPECT_EQ(read_fd(caller(), 1), "\xff");
  EXPECT_TRUE(line->carrier());
  ::close(pair_[1]);
  pair_[1] = -1;
  EXPECT_FALSE(line->carrier());
}

TEST_F(LineSocketTest, TelnetOnAnInheritedSocket) {
  std::string error;
  auto line = open_line(door_fd() + ",telnet", &error);
  ASSERT_TRUE(line) << error;
  // Read first, so that the check at the end sees only what the line sends after the greeting.
  EXPECT_EQ(read_fd(caller(), kGreeting.size()), kGreeting);
  // The client's answers to the greeting, split, around data.
  write_fd(caller(), "\xff\xfd\x01" "a\xff"s);
  // The first FF completes the pair begun in the write before, CR NUL stands for a plain CR, and
  // FF FD waits for its option byte in the next write. That leaves a, FF, b, CR: four bytes. The
  // literal is split because b is a hex digit and would join the escape.
  write_fd(caller(), "\xff" "b\r\0\xff\xfd"s);
  write_fd(caller(), "\x03"s);
  EXPECT_EQ(read_line(*line, 4), "a\xff" "b\r");
  EXPECT_EQ(write_line(*line, "x\xffy"), 3u);
  // A reply to the client's answers would have gone out ahead of the x and shown up in these four
  // bytes.
  EXPECT_EQ(read_fd(caller(), 4, 300), "x\xff\xffy") << "no reply to answers, 0xFF escaped";
}

TEST_F(LineSocketTest, HangUpShutsTheSocketDown) {
  std::string error;
  auto line = open_line(door_fd(), &error);
  ASSERT_TRUE(line) << error;
  // While this second descriptor is open, closing the first would not end the connection. The
  // caller reads the end below only if the line shuts the socket itself down.
  const int copy = dup(pair_[0]);  // as a BBS that still holds the socket
  line->set_dtr(false);
  EXPECT_FALSE(line->carrier());
  EXPECT_EQ(line->child_fd(), -1);
  char byte = 0;
  EXPECT_EQ(::read(caller(), &byte, 1), 0) << "the caller sees the end";
  ::close(copy);
  pair_[0] = -1;  // closed by the hang-up
}

TEST_F(LineSocketTest, WriteNeverBlocksAndLosesNothing) {
  std::string error;
  auto line = open_line(door_fd(), &error);
  ASSERT_TRUE(line) << error;
  std::string megabyte(1 << 20, '\0');
  // The value depends on the position, so lost or swapped bytes show. With i * 7 alone the pattern
  // would repeat every 256 bytes; i / 251 shifts it, so byte 0 is 0 but byte 256 is 1.
  for (size_t i = 0; i < megabyte.size(); ++i) megabyte[i] = static_cast<char>(i * 7 + i / 251);
  // Counts what the line accepted, not what was delivered: part of it still waits in the line's
  // own queue.
  const size_t taken = write_line(*line, megabyte);
  EXPECT_GT(taken, 0u);
  EXPECT_LT(taken, megabyte.size()) << "nobody reads: only part fits";
  EXPECT_GT(line->output_pending(), 0u);
  EXPECT_EQ(write_line(*line, "more"), 0u) << "a full queue takes nothing";

  // Now the caller reads; only the idle wait moves the queue on.
  std::atomic<bool> done{false};
  std::atomic<size_t> received{0};
  // Written by the reader thread and looked at here only after join(), so it needs no lock.
  std::string arrived;
  std::thread reader([&] {
    arrived = read_fd(caller(), taken, 3000);
    received = arrived.size();
    done = true;
  });
  // At most 600 waits of 10 ms, about six seconds, so a queue that never moves fails the test
  // instead of hanging it.
  for (int pass = 0; pass < 600 && !done; ++pass) idle().wait(10);
  reader.join();
  EXPECT_EQ(received.load(), taken);
  EXPECT_TRUE(arrived == megabyte.substr(0, taken)) << "the bytes taken arrive in order, none lost";
}

TEST_F(LineSocketTest, DiscardsDropWhatWaitsBothWays) {
  std::string error;
  auto line = open_line(door_fd(), &error);
  ASSERT_TRUE(line) << error;
  write_fd(caller(), "typed ahead");
  line->discard_input();
  uint8_t byte = 0;
  EXPECT_EQ(line->read(&byte, 1), 0u) << "typed-ahead input is gone";
  const std::string block(1 << 20, 'x');
  // Nobody reads, so a write that takes nothing means the line is full.
  while (write_line(*line, block) > 0) {
  }
  // Without queued output the discard below would prove nothing.
  ASSERT_GT(line->output_pending(), 0u);
  line->discard_output();
  EXPECT_EQ(line->output_pending(), 0u);
  EXPECT_TRUE(line->carrier());
}

TEST_F(LineSocketTest, ConnectReachesALocalListener) {
  Listener relay;
  ASSERT_NE(relay.port, 0);
  std::string error;
  auto line = open_line("connect:127.0.0.1:" + std::to_string(relay.port), &error);
  ASSERT_TRUE(line) << error;
  // Works on one thread because the kernel completes the connection in the listener's backlog
  // before accept is called.
  const int far = accept(relay.fd, nullptr, nullptr);
  ASSERT_GE(far, 0);
  write_fd(far, "\xff\xfd\x01"s);
  EXPECT_EQ(read_line(*line, 3), "\xff\xfd\x01"s) << "no telnet without ,telnet";
  EXPECT_EQ(write_line(*line, "ok"), 2u);
  EXPECT_EQ(read_fd(far, 2), "ok");
  ::close(far);
  EXPECT_FALSE(line->carrier());
}

TEST_F(LineSocketTest, ConnectFailureNamesTheLine) {
  Listener closed;
  const std::string description = "connect:127.0.0.1:" + std::to_string(closed.port);
  // Now nothing listens on the port just learned, so the connection is refused.
  closed.close();
  std::string error;
  EXPECT_FALSE(open_line(description, &error));
  EXPECT_EQ(error.rfind("line \"" + description + "\": cannot connect", 0), 0u) << error;
}

TEST_F(LineSocketTest, UnixSocket) {
  // An array, not a pointer to a literal: mkdtemp writes the chosen name over the X's.
  char directory[] = "/tmp/kestrix-line-XXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  const std::string path = std::string(directory) + "/relay";
  const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(server, 1), 0);
  std::string error;
  auto line = open_line("unix:" + path, &error);
  ASSERT_TRUE(line) << error;
  const int far = accept(server, nullptr, nullptr);
  write_fd(far, "hello");
  EXPECT_EQ(read_line(*line, 5), "hello");
  line.reset();
  char byte = 0;
  EXPECT_EQ(::read(far, &byte, 1), 0) << "closing the line ends the connection";
  ::close(far);
  ::close(server);
  // The socket file has to go first, since rmdir removes only empty directories. With the path
  // gone, the same description can no longer connect.
  unlink(path.c_str());
  rmdir(directory);
  EXPECT_FALSE(open_line("unix:" + path, &error));
  EXPECT_NE(error.find("cannot connect"), std::string::npos) << error;
}

TEST_F(LineSocketTest, ListenWaitsForOneCallerAndSpeaksTelnet) {
  uint16_t port = 0;
  {
    Listener probe;  // a port that was free a moment ago
    port = probe.port;
  }
  ASSERT_NE(port, 0);
  std::string greeting;
  std::atomic<bool> second_refused{false};
  // The client needs its own thread because open_line does not return until a caller has come.
  std::thread client([&] {
    int fd = -1;
    const auto start = std::chrono::steady_clock::now();
    // The client may start before the line listens, so a refused connection is tried again for up
    // to five seconds.
    while (fd < 0 && elapsed_ms(start) < 5000) {
      fd = connect_loopback(port);
      if (fd < 0) usleep(10 * 1000);
    }
    if (fd < 0) return;
    greeting = read_fd(fd, kGreeting.size());
    const std::string answer = "\xff\xfd\x01\xff\xfb\x1f" "hi"s;
    [[maybe_unused]] ssize_t n = ::write(fd, answer.data(), answer.size());
    second_refused = connect_loopback(port) < 0;
    // Closing a TCP socket with unread bytes can reset the connection instead of ending it in
    // order.
    read_fd(fd, 3);  // the refusal of NAWS
    ::close(fd);
  });
  std::string error;
  auto line = open_line("listen:127.0.0.1:" + std::to_string(port), &error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(read_line(*line, 2), "hi");
  // The client fills greeting, a plain string, so it may be read only after the join. By then the
  // client has also closed its end, which is why carrier is gone below.
  client.join();
  EXPECT_EQ(greeting, kGreeting);
  EXPECT_TRUE(second_refused) << "the listening socket is closed once the caller came";
  EXPECT_FALSE(line->carrier());
}

TEST_F(LineSocketTest, SysopCanStopWaitingForACaller) {
  uint16_t port = 0;
  {
    Listener probe;
    port = probe.port;
  }
  // Pushed before open_line starts, since that call holds this thread. The wait finds the key
  // already there; no caller ever comes to end it otherwise.
  keyboard_.push(0x011B);  // Esc
  std::string error;
  EXPECT_FALSE(open_line("listen:127.0.0.1:" + std::to_string(port), &error));
  EXPECT_NE(error.find("stopped waiting"), std::string::npos) << error;
}

}  // namespace
}  // namespace host
