// A program run in a remote session: the port is closed around the child,
// but the caller's line stays open and, when the BBS handed the caller over
// as descriptors, is the child's standard input, output and error, in the
// terminal settings the BBS gave it.
#include <termios.h>

#include <memory>
#include <string>
#include <thread>

#include "door/com/com.h"
#include "host/fake/fake_line.h"
#include "host/fake/forwarding.h"
#include "host/posix/posix_services.h"
#include "program_test_fixture.h"
#include "pty_pair.h"

namespace {

// The line the BBS gave, which the session starts on next (the harness's
// fake line when none).
host::Line* bbs_line = nullptr;

std::unique_ptr<host::Line> line_the_bbs_gave(host::fake::FakeLine&) {
  if (bbs_line == nullptr) return nullptr;
  return std::make_unique<host::fake::ForwardingLine>(*bbs_line);
}

// A remote caller on COM1 through the FOSSIL driver, as session start
// opens the port.
class ProgramCallerLine : public program_test::ProgramTest {
 protected:
  ProgramCallerLine()
      : ProgramTest(std::make_unique<harness::RemoteSession>(harness::Driver::kFossil, settled_caller,
                                                             line_the_bbs_gave)),
        remote_(static_cast<harness::RemoteSession&>(*session_)) {}

  void SetUp() override {
    ProgramTest::SetUp();
    ASSERT_EQ(kx_control.port_driver, 1) << "the FOSSIL driver carries the session";
  }

  // Starts the session again on `line` (the fake line when null).
  void start_on(host::Line* line) {
    bbs_line = line;
    restart_session();
    bbs_line = nullptr;
  }

  // The caller's terminal settled at launch: no probe goes to the line
  // before the test's own bytes.
  static void settled_caller() {
    no_local_keys();
    kx_control.launch_charset = KX_CHARSET_CP437;
  }

  harness::RemoteSession& remote_;
};

TEST_F(ProgramCallerLine, OnlyAnApplicationInARemoteSessionIsLentTheLine) {
  const std::string prog = program("prog.exe");
  static const struct {
    const char* name;
    int child_fd;  // what the line offers
    uint8_t shell;
    int lent;      // the child's caller_fd
  } cases[] = {
      {"application on fd:7", 7, 0, 7},
      {"sysop's shell", 7, 1, -1},
      {"line a child cannot have", -1, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start_on(nullptr);
    host::fake::FakeLine& line = remote_.line;
    line.child = c.child_fd;
    bool lent_during_run = false;
    process.during = [&](const host::SpawnRequest&) { lent_during_run = line.lent_to_child; };
    process.spawned.clear();
    kestrix::sysop_shell_active = c.shell;

    ASSERT_EQ(kx_run_program(0, prog.c_str(), nullptr, nullptr), 0);
    ASSERT_EQ(process.spawned.size(), 1u);
    EXPECT_EQ(process.spawned[0].caller_fd, c.lent);
    EXPECT_EQ(lent_during_run, c.lent >= 0);
    EXPECT_FALSE(line.lent_to_child) << "the line is the door's again after the run";
    EXPECT_EQ(kx_control.port_driver, 1) << "the port is open again";
  }
}

// A local session (-l, with a line named at launch all the same) lends a
// child no line: the caller's line is not the door's to give.
using ProgramLocalLine = program_test::ProgramTest;

TEST_F(ProgramLocalLine, ALocalSessionLendsNoLine) {
  const std::string prog = program("prog.exe");
  host::fake::FakeLine line;
  line.child = 7;
  host::fake::FakeSerialPorts ports;
  ports.attach(0, &line);
  host::fake::ScopedServices services({.serial_ports = &ports});
  bool lent_during_run = false;
  process.during = [&](const host::SpawnRequest&) { lent_during_run = line.lent_to_child; };

  ASSERT_EQ(kx_run_program(0, prog.c_str(), nullptr, nullptr), 0);
  ASSERT_EQ(process.spawned.size(), 1u);
  EXPECT_EQ(process.spawned[0].caller_fd, -1);
  EXPECT_FALSE(lent_during_run);
}

// The whole way with a real child: a BBS handed the caller over as fd:N on a
// terminal in cooked mode; the child finds it cooked, talks to the caller
// after everything the door sent, and the door has it raw again afterwards.
TEST_F(ProgramCallerLine, ARealChildTalksToTheCallerOnTheLineTheBbsGave) {
  host::test::PtyPair pair;
  ASSERT_TRUE(pair.ok());
  termios cooked{};
  ASSERT_EQ(tcgetattr(pair.slave, &cooked), 0);
  cooked.c_lflag |= ICANON | ECHO;
  cooked.c_iflag |= ICRNL;
  cooked.c_oflag |= OPOST | ONLCR;
  ASSERT_EQ(tcsetattr(pair.slave, TCSANOW, &cooked), 0);
  std::string error;
  auto line = host::open_line("fd:" + std::to_string(pair.slave), &error);
  ASSERT_TRUE(line) << error;
  start_on(line.get());

  kx_port_send_block(reinterpret_cast<const uint8_t*>("door\r\n"), 6);
  // Children are real; an ending the door comes to stays the fake's.
  process.spawn_with = host::posix_services().process;
  files_test::ScopedEnv no_comspec("COMSPEC", std::nullopt);
  const char* const child[] = {
      "/bin/sh", "-c",
      "stty -a | grep -q ' icanon' && echo cooked; read answer; echo \"got $answer\"; exit 4",
      nullptr};

  std::string heard;
  std::jthread caller([&] {
    heard = host::test::read_fd(pair.master, 14);  // "door\r\ncooked\r\n"
    host::test::write_fd(pair.master, "yes\r");
    heard += host::test::read_fd(pair.master, 14);  // the echo, then the answer
    // A child still waiting for its answer would hold the door for ever:
    // the caller hangs up on it.
    if (heard.find("got yes") == std::string::npos) pair.close_master();
  });
  const int code = kx_run_program(0, "/bin/sh", child, nullptr);
  caller.join();

  EXPECT_EQ(code, 4);
  EXPECT_EQ(heard, "door\r\ncooked\r\nyes\r\ngot yes\r\n");
  termios after{};
  ASSERT_EQ(tcgetattr(pair.slave, &after), 0);
  EXPECT_EQ(after.c_lflag & (ICANON | ECHO), 0u) << "raw again for the door";
  kx_port_send_block(reinterpret_cast<const uint8_t*>("back\n"), 5);
  EXPECT_EQ(host::test::read_fd(pair.master, 5), "back\n") << "no output processing on the door's line";
  start_on(nullptr);  // the session lets go of the BBS's line
  line.reset();
  termios closed{};
  ASSERT_EQ(tcgetattr(pair.slave, &closed), 0);
  EXPECT_NE(closed.c_lflag & ICANON, 0u) << "the BBS's settings at the end";
}

}  // namespace
