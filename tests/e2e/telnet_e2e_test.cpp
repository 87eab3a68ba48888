// A real telnet client talks to the door over listen:127.0.0.1:PORT, as a
// sysop trying a door would: the client runs in a tmux pane and shows what
// the caller sees. A client that answers nothing at all holds the door up
// for about a second.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "bbs_fixture.h"
#include "local_port.h"
#include "tmux_pane.h"

namespace e2e {
namespace {

using console_test::TmuxPane;
using console_test::wait_until;
using ::testing::Contains;
using ::testing::HasSubstr;

TEST(TelnetCaller, SeesTheCheckAndItsOutcome) {
  ASSERT_TRUE(console_test::tmux_available()) << "tmux is not installed (scripts/install-packages installs it)";
  ASSERT_EQ(std::system("command -v telnet >/dev/null 2>&1"), 0) << "telnet is not installed (scripts/install-packages installs it)";
  static const struct {
    int record;
    const char* shown;
    int errorlevel;
  } cases[] = {
      {1, "Checking Jane Caller's Status.....Ok!", 0},
      {4, "This user name may not log on here.", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    BbsDirectory bbs;
    bbs.set_caller_record(c.record);
    bbs.set_line("DOOR.SYS", 1, "COM1:");
    bbs.set_line("DOOR.SYS", 2, "38400");
    bbs.set_line("DOOR.SYS", 5, "38400");
    const int port = free_port();
    TmuxPane pane(80, 25, {"TERM=xterm-256color", "LANG=C.UTF-8"});
    ASSERT_TRUE(pane.started());
    const std::string listen = "listen:127.0.0.1:" + std::to_string(port) + ",wait=60";
    // The door waits for its caller in the background; the pane is the caller.
    pane.type("(cd " + bbs.path() + " && KESTRIX_CONSOLE=none KESTRIX_COM1=" + listen + " " + tarnwell_path() +
              " TARNWELL.CFG; echo DOOR-EXIT=$? > door.exit) &\n");
    pane.type(wait_until_listening(port) + "telnet 127.0.0.1 " + std::to_string(port) + "\n");
    ASSERT_TRUE(wait_until([&] { return pane.capture(false, 50).find(c.shown) != std::string::npos; }, 15000))
        << pane.capture(false, 50);
    ASSERT_TRUE(wait_until([&] { return bbs.exists("door.exit") && !bbs.read("door.exit").empty(); }, 15000));
    EXPECT_EQ(bbs.read("door.exit"), "DOOR-EXIT=" + std::to_string(c.errorlevel) + "\n");
    // The door hung up or finished: the client says the connection closed.
    EXPECT_TRUE(wait_until([&] { return pane.capture(false, 50).find("Connection closed") != std::string::npos; },
                           10000))
        << pane.capture(false, 50);
  }
}

// A door on listen: that nobody calls gives up after the line's wait with a
// start-up error, rather than holding its node for ever; a caller who
// comes in time is taken as before.
TEST(ListenLine, WaitsABoundedTimeForItsCaller) {
  BbsDirectory bbs;
  bbs.set_caller_record(1);
  bbs.set_line("DOOR.SYS", 1, "COM1:");
  bbs.set_line("DOOR.SYS", 2, "38400");
  bbs.set_line("DOOR.SYS", 5, "38400");
  const int port = free_port();
  const std::string line = "listen:127.0.0.1:" + std::to_string(port) + ",wait=1";
  const auto started = std::chrono::steady_clock::now();
  const DoorRun run = bbs.run({"KESTRIX_COM1=" + line}, 30);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_THAT(run.standard_error, HasSubstr("Critical Error [Kestrix]: "));
  EXPECT_THAT(run.standard_error, HasSubstr("no caller came within 1 seconds"));
  EXPECT_LT(took, std::chrono::seconds(10)) << "the wait is one second, not the default five minutes";
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_THAT(bbs.log_texts(), Contains(HasSubstr("no caller came within 1 seconds"))) << "said in the log too";

  // With a caller inside the wait, the door goes on as usual.
  const int second_port = free_port();
  DoorProcess door(bbs.path(), {"TARNWELL.CFG"},
                   {"KESTRIX_COM1=listen:127.0.0.1:" + std::to_string(second_port) + ",wait=20"});
  const int caller = connect_to_local_port(second_port, 10000);
  ASSERT_GE(caller, 0);
  const DoorRun called = door.wait(30);
  close(caller);
  EXPECT_EQ(called.exit_code, 0) << called.output;
}

// Neither telnet's answers nor the terminal probe's come: the two wait
// under one deadline, so the door's own text follows its first bytes after
// about a second (two, when they waited in turn).
TEST(TelnetCaller, ASilentClientHoldsTheDoorUpForAboutASecond) {
  BbsDirectory bbs;
  bbs.set_line("DOOR.SYS", 1, "COM1:");
  bbs.set_line("DOOR.SYS", 2, "38400");
  bbs.set_line("DOOR.SYS", 5, "38400");
  const int port = free_port();
  const auto door = bbs.start({"KESTRIX_COM1=listen:127.0.0.1:" + std::to_string(port)});
  const int client = connect_to_local_port(port, 10000);
  ASSERT_GE(client, 0);
  using Clock = std::chrono::steady_clock;
  std::string received;
  Clock::time_point first_byte, checking;
  const auto give_up = Clock::now() + std::chrono::seconds(15);
  // The caller stays on to the door's end: a client that hung up as soon
  // as "Checking" came could be heard as carrier lost before the check ended.
  bool saw_checking = false;
  while (Clock::now() < give_up) {
    pollfd ready{client, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t got = read(client, buffer, sizeof buffer);
    if (got <= 0) break;
    if (received.empty()) first_byte = Clock::now();
    received.append(buffer, static_cast<size_t>(got));
    if (!saw_checking && received.find("Checking") != std::string::npos) {
      saw_checking = true;
      checking = Clock::now();
    }
  }
  close(client);
  EXPECT_EQ(door->wait().exit_code, 0);
  ASSERT_THAT(received, HasSubstr("Checking")) << "the door went on";
  EXPECT_LT(checking - first_byte, std::chrono::milliseconds(1700)) << "one deadline, not two in turn";
}

}  // namespace
}  // namespace e2e
