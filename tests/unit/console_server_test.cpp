// The console served on a socket, with real sockets in a scratch directory:
// who may connect, one attacher at a time, keys, pages for an attacher that
// does not read, and the socket's life.
#include "host/posix/console_server.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/console.h"
#include "host/fake/fake_line.h"
#include "host/posix/console_doors.h"

namespace host {
namespace {

// The longest a wait may last. Loops make kWaitMs / 10 = 500 passes of about 10 ms, so a failure
// ends the test instead of hanging it.
constexpr int kWaitMs = 5000;

// Given to the server in place of its own credential reader. It reads the real peer and then
// shifts the user id by one, so a connection from this very process looks like another user's.
bool peer_is_someone_else(int fd, PeerCredentials* peer) {
  if (!read_peer_credentials(fd, peer)) return false;
  peer->uid += 1;
  return true;
}

// The sysop's end, frame by frame.
class Client {
 public:
  explicit Client(const std::string& path) {
    std::string error;
    fd_ = connect_to_door(path, &error);
    // ASSERT cannot be used in a constructor, so a failed connection is only recorded here and fd_
    // stays negative.
    EXPECT_GE(fd_, 0) << error;
  }
  ~Client() { close_now(); }
  void close_now() {
    if (fd_ >= 0) close(fd_);
    // Forgetting the descriptor makes a second call, such as the destructor's after an explicit
    // close, do nothing; otherwise it could close a number that has been reused.
    fd_ = -1;
  }
  void hello(ConsolePurpose purpose) { send(ConsoleFrame::kHello, encode_hello({kConsoleWireVersion, purpose})); }
  void send(ConsoleFrame type, const std::string& payload) {
    std::string frame;
    append_frame(&frame, type, payload);
    // ASSERT leaves only this helper: the test is marked failed but its body goes on.
    ASSERT_TRUE(write_all_frames(fd_, frame));
  }
  // The next frame, serving the door meanwhile.
  bool next(ConsoleServer& server, Keyboard& keyboard, ConsoleFrame* type, std::string* payload) {
    // Server and client share one thread, so the door moves only when service() is called. Each
    // pass serves it once and then waits up to 10 ms for a whole frame.
    for (int pass = 0; pass < kWaitMs / 10; ++pass) {
      server.service(keyboard);
      if (read_frame_waiting(fd_, reader_, 10, type, payload)) return true;
    }
    return false;
  }
  // True when the door closed the connection.
  bool closed_by_door(ConsoleServer& server, Keyboard& keyboard) {
    for (int pass = 0; pass < kWaitMs / 10; ++pass) {
      server.service(keyboard);
      char byte;
      // Zero bytes means the other end has closed, and a byte means the door said something
      // instead, which counts as a failure. Otherwise the pass is repeated. The byte taken is lost
      // to next(), so frames a test wants must be read first.
      const ssize_t n = recv(fd_, &byte, 1, MSG_DONTWAIT);
      if (n == 0) return true;
      if (n > 0) return false;
      usleep(10000);
    }
    return false;
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  FrameReader reader_;
};

// Gives each test its own directory for the socket, and a keyboard for the server to put keys
// into. Nothing runs in the background: a test has to keep calling service() for connections, keys
// and closings to be noticed.
class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrix-server-XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so it needs the string's own buffer.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
    path_ = directory_ + "/node4.sock";
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  void open(ConsoleServer& server) {
    std::string error;
    ASSERT_TRUE(server.open(path_, &error)) << error;
    // The listing test expects this node, time left and caller back, and the refusal message names
    // the node.
    server.describe({4, 42, 1798000000, "Jane Caller"});
  }

  // Attaches a client and serves until the server has it.
  void attach(ConsoleServer& server, Client& client) {
    client.hello(ConsolePurpose::kAttach);
    // The hello is only taken in while the server is served, so this loops until it is attached or
    // the time is up.
    for (int pass = 0; pass < kWaitMs / 10 && !server.attached(); ++pass) {
      server.service(keyboard_);
      usleep(10000);
    }
    ASSERT_TRUE(server.attached());
  }

  std::string directory_;
  std::string path_;
  // The keyboard asks the console for keys when it is empty: no terminal.
  HeadlessConsole headless_;
  // Takes the address of headless_, so it must be declared after it: members are built in order
  // and destroyed in reverse.
  fake::ScopedServices services_{{.console = &headless_}};
  BiosKeyboard keyboard_;
};

TEST_F(ServerTest, SocketIsTheUsersAloneAndGoesOnClose) {
  ConsoleServer server;
  open(server);
  struct stat status {};
  ASSERT_EQ(lstat(path_.c_str(), &status), 0);
  EXPECT_TRUE(S_ISSOCK(status.st_mode));
  // The mask drops the file type bits, leaving read and write for the owner and nothing for group
  // or others.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  server.close();
  EXPECT_NE(lstat(path_.c_str(), &status), 0) << "the socket outlived the door";
  server.close();  // a second close does nothing
}

TEST_F(ServerTest, ListingIsAnsweredAndTheConnectionClosed) {
  ConsoleServer server;
  open(server);
  Client client(path_);
  client.hello(ConsolePurpose::kList);
  ConsoleFrame type{};
  std::string payload;
  ASSERT_TRUE(client.next(server, keyboard_, &type, &payload));
  ASSERT_EQ(type, ConsoleFrame::kListing);
  const auto listing = decode_listing(payload);
  ASSERT_TRUE(listing);
  EXPECT_EQ(listing->node, 4);
  EXPECT_EQ(listing->minutes_left, 42);
  EXPECT_EQ(listing->caller, "Jane Caller");
  EXPECT_TRUE(client.closed_by_door(server, keyboard_));
  EXPECT_FALSE(server.attached());
}

TEST_F(ServerTest, AnotherUsersConnectionIsClosedUnheard) {
  ConsoleServer server(peer_is_someone_else);
  open(server);
  for (ConsolePurpose purpose : {ConsolePurpose::kList, ConsolePurpose::kAttach}) {
    Client client(path_);
    client.hello(purpose);
    // closed_by_door() fails on any byte received, so this proves both that the connection ends
    // and that nothing was sent first.
    EXPECT_TRUE(client.closed_by_door(server, keyboard_)) << "no listing, no page for a stranger";
    EXPECT_FALSE(server.attached());
  }
}

TEST_F(ServerTest, ASecondAttachIsRefusedWithAMessage) {
  ConsoleServer server;
  open(server);
  Client first(path_);
  attach(server, first);
  // A new attach is reported by one call and then forgotten.
  EXPECT_TRUE(server.take_new_attach());
  EXPECT_FALSE(server.take_new_attach()) << "said once";

  Client second(path_);
  second.hello(ConsolePurpose::kAttach);
  ConsoleFrame type{};
  std::string payload;
  ASSERT_TRUE(second.next(server, keyboard_, &type, &payload));
  EXPECT_EQ(type, ConsoleFrame::kRefused);
  // The process named is the attacher's. The first client lives in the test itself, so that is
  // getpid().
  EXPECT_NE(payload.find("Node 4 already has a console attached (process " + std::to_string(getpid()) + ")"),
            std::string::npos)
      << payload;
  EXPECT_TRUE(second.closed_by_door(server, keyboard_));
  EXPECT_TRUE(server.attached()) << "the first one stays";
}

TEST_F(ServerTest, KeysWaitWhileTheKeyboardIsFull) {
  ConsoleServer server;
  open(server);
  Client client(path_);
  attach(server, client);
  std::vector<uint16_t> keys;
  // Twenty different values, 0x1E61 to 0x1E74, so a lost, repeated or swapped key shows in the
  // final comparison.
  for (int i = 0; i < 20; ++i) keys.push_back(static_cast<uint16_t>(0x1E61 + i));
  client.send(ConsoleFrame::kKeys, encode_keys(keys));
  for (int pass = 0; pass < kWaitMs / 10 && !keyboard_.full(); ++pass) {
    server.service(keyboard_);
    usleep(10000);
  }
  ASSERT_TRUE(keyboard_.full());
  std::vector<uint16_t> read;
  uint16_t key = 0;
  // Each key read makes room for another, and service() at the top of the next pass can move a
  // waiting one in.
  while (read.size() < keys.size()) {
    server.service(keyboard_);
    ASSERT_TRUE(keyboard_.key_waiting(&key)) << "after " << read.size() << " keys";
    read.push_back(keyboard_.read_key());
  }
  EXPECT_EQ(read, keys) << "every key, in order";
}

TEST_F(ServerTest, AnAttacherThatNeverReadsHoldsNothingUp) {
  ConsoleServer server;
  open(server);
  Client client(path_);
  attach(server, client);
  uint8_t cells[kPageBytes] = {};
  int pages = 0;
  // Pages go only while the socket takes them; then they wait as one.
  while (server.ready_for_page() && pages < 100000) {
    // The first cell carries the page's number modulo 256, which is enough to check the order on
    // the way back; page 256 carries 0 again.
    cells[0] = static_cast<uint8_t>(pages);
    server.send_page(cells, {});
    ++pages;
  }
  ASSERT_LT(pages, 100000) << "the socket never filled";
  // With the socket full, neither serving nor beeping may block or drop the attacher.
  for (int i = 0; i < 100; ++i) {
    server.service(keyboard_);
    server.send_beep();
  }
  EXPECT_FALSE(server.ready_for_page());
  EXPECT_TRUE(server.attached()) << "a stopped attacher is kept";

  // Reading again, it gets whole pages and then room for the newest.
  ConsoleFrame type{};
  std::string payload;
  ConsolePage page;
  int received = 0;
  // next() serves the door while it reads, so output still held by the server can follow as the
  // socket drains. Frames other than pages are passed over.
  while (received < pages && client.next(server, keyboard_, &type, &payload)) {
    if (type == ConsoleFrame::kPage) {
      ASSERT_TRUE(decode_page(payload, &page));
      EXPECT_EQ(page.cells[0], static_cast<uint8_t>(received));
      ++received;
    }
  }
  EXPECT_EQ(received, pages);
  server.service(keyboard_);
  EXPECT_TRUE(server.ready_for_page());
}

TEST_F(ServerTest, AVanishedAttacherIsDroppedAndTheNextOneTaken) {
  ConsoleServer server;
  open(server);
  {
    // The client's destructor closes its end when the scope is left, with no word to the server.
    Client gone(path_);
    attach(server, gone);
  }
  for (int pass = 0; pass < kWaitMs / 10 && server.attached(); ++pass) {
    server.service(keyboard_);
    usleep(10000);
  }
  EXPECT_FALSE(server.attached());
  uint8_t cells[kPageBytes] = {};
  server.send_page(cells, {});  // to nobody: nothing happens
  Client next(path_);
  attach(server, next);
}

TEST_F(ServerTest, ANonsenseFrameDropsTheConnection) {
  ConsoleServer server;
  open(server);
  Client client(path_);
  attach(server, client);
  // Written straight to the socket, past append_frame. The length is given because the bytes
  // contain zeros.
  ASSERT_EQ(write(client.fd(), "\x77\x00\x00", 3), 3);
  EXPECT_TRUE(client.closed_by_door(server, keyboard_));
  EXPECT_FALSE(server.attached());
}

TEST_F(ServerTest, AKilledDoorsSocketIsReplacedALiveOneKept) {
  {
    // A socket bound and never closed properly, as a killed door leaves it.
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path_.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Closing the descriptor does not remove the name from the directory, so a socket file stays
    // behind with nobody listening.
    close(fd);
  }
  ConsoleServer server;
  open(server);
  Client client(path_);
  attach(server, client);

  ConsoleServer rival;
  std::string error;
  // This time a live server holds the path, so opening must fail and leave that server's socket
  // and attacher as they were.
  EXPECT_FALSE(rival.open(path_, &error));
  EXPECT_NE(error.find("another door serves a console"), std::string::npos) << error;
  server.service(keyboard_);
  EXPECT_TRUE(server.attached()) << "the live door keeps its socket";

  const std::string file = directory_ + "/node5.sock";
  std::ofstream(file) << "not mine";
  EXPECT_FALSE(rival.open(file, &error));
  EXPECT_NE(error.find("is not a socket"), std::string::npos) << error;
  EXPECT_TRUE(std::filesystem::exists(file)) << "a file in the way is left alone";
}

TEST_F(ServerTest, CloseTellsTheAttacherTheDoorEnded) {
  ConsoleServer server;
  open(server);
  Client client(path_);
  attach(server, client);
  server.close("The door on node 4 has ended.");
  ConsoleFrame type{};
  std::string payload;
  // The server is already closed here, and next() still calls service() on it; the last frame
  // remains readable from the socket.
  ASSERT_TRUE(client.next(server, keyboard_, &type, &payload));
  EXPECT_EQ(type, ConsoleFrame::kEnded);
  EXPECT_EQ(payload, "The door on node 4 has ended.");
}

// The server only asks and listens: the door waits for the program in its
// own wait, and an attacher that never answers holds up nothing here.
TEST_F(ServerTest, ProgramsRunOnTheAttachersTerminal) {
  ConsoleServer server;
  open(server);
  ShellOutcome outcome;
  EXPECT_FALSE(server.start_on_attacher("/bin/sh", {"sh"})) << "no attacher, no run";
  EXPECT_EQ(server.attached_run(&outcome), ConsoleServer::AttachedRun::kNone);

  // Both rounds use the same server, so the second also shows that a new program can be started
  // after one has finished.
  for (const bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "the attacher answers" : "the attacher goes");
    Client client(path_);
    attach(server, client);
    ASSERT_TRUE(server.start_on_attacher("/bin/sh", {"sh"}));
    EXPECT_EQ(server.attached_run(&outcome), ConsoleServer::AttachedRun::kRunning);
    ConsoleFrame type{};
    std::string payload;
    // Frames sent before the request are skipped. If none arrives in time the loop ends too, and
    // the check below fails.
    while (client.next(server, keyboard_, &type, &payload) && type != ConsoleFrame::kRunShell) {
    }
    ASSERT_EQ(type, ConsoleFrame::kRunShell);
    std::string path;
    std::vector<std::string> arguments;
    ASSERT_TRUE(decode_command(payload, &path, &arguments));
    EXPECT_EQ(path, "/bin/sh");
    EXPECT_EQ(arguments, std::vector<std::string>{"sh"});
    server.service(keyboard_);
    EXPECT_EQ(server.attached_run(&outcome), ConsoleServer::AttachedRun::kRunning) << "nothing waits for it";
    if (answers) {
      client.send(ConsoleFrame::kShellDone, encode_shell_outcome({0, 7}));
    } else {
      client.close_now();
    }
    const ConsoleServer::AttachedRun expected = answers ? ConsoleServer::AttachedRun::kDone : ConsoleServer::AttachedRun::kGone;
    // The state is asked for again after the loop, so reading kDone or kGone once must not clear
    // it.
    for (int pass = 0; pass < kWaitMs / 10 && server.attached_run(&outcome) != expected; ++pass) {
      server.service(keyboard_);
      usleep(10000);
    }
    EXPECT_EQ(server.attached_run(&outcome), expected);
    if (answers) {
      EXPECT_EQ(outcome.dos_error, 0);
      EXPECT_EQ(outcome.exit_code, 7);
      EXPECT_TRUE(server.attached()) << "the attacher stays attached after its program";
    } else {
      EXPECT_FALSE(server.attached());
    }
    client.close_now();
    // The server must notice the closed connection before the next round, or the new client would
    // be refused as a second attacher.
    for (int pass = 0; pass < kWaitMs / 10 && server.attached(); ++pass) {
      server.service(keyboard_);
      usleep(10000);
    }
  }
}

}  // namespace
}  // namespace host
