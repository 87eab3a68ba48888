// The COM port map and the POSIX serial ports that keep each port's line.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "host/fake/fake_host.h"
#include "host/line.h"
#include "host/posix/posix_services.h"

namespace host {
namespace {

// Port numbers count from 0 while the variable names count from 1: port 2 reads KESTRIX_COM3 and
// port 1 falls back to /dev/ttyS1. A variable set to an empty string counts as unset.
TEST(ComPortMap, EnvironmentFirstThenTheDevice) {
  static const struct {
    const char* name;
    const char* variable;  // null: nothing set
    const char* value;
    int port;
    const char* line;
  } cases[] = {
      {"COM1 mapped", "KESTRIX_COM1", "stdio", 0, "stdio"},
      {"COM3 mapped", "KESTRIX_COM3", "fd:5,telnet", 2, "fd:5,telnet"},
      {"COM2 unmapped", nullptr, nullptr, 1, "/dev/ttyS1"},
      {"another port's mapping", "KESTRIX_COM1", "stdio", 3, "/dev/ttyS3"},
      {"empty mapping", "KESTRIX_COM1", "", 0, "/dev/ttyS0"},
      {"COM10", "KESTRIX_COM10", "pty", 9, "pty"},
  };
  for (const auto& c : cases) {
    // A new host for each case keeps one row's variable from reaching the next.
    fake::FakeHost host;
    if (c.variable) host.process.env[c.variable] = c.value;
    EXPECT_EQ(line_for_com_port(c.port), c.line) << c.name;
  }
}

TEST(ComPortMap, TheCommandLineBeatsTheEnvironmentWhichBeatsTheDropFile) {
  static const struct {
    const char* name;
    const char* command_line;  // "" = none
    const char* environment;   // null = KESTRIX_COM1 not set
    const char* drop_file;
    const char* line;
    LineSource source;
  } cases[] = {
      {"all three", "fd:7,telnet", "stdio", "fd:4,telnet", "fd:7,telnet", LineSource::kCommandLine},
      {"environment and drop file", "", "stdio", "fd:4,telnet", "stdio", LineSource::kEnvironment},
      {"drop file alone", "", nullptr, "fd:4,telnet", "fd:4,telnet", LineSource::kDropFile},
      {"nothing named", "", nullptr, "", "/dev/ttyS0", LineSource::kSerialDevice},
  };
  for (const auto& c : cases) {
    fake::FakeHost host;
    if (c.environment) host.process.env["KESTRIX_COM1"] = c.environment;
    // Both names are set in every case, since they are kept outside the fake host; an empty string
    // withdraws the name left by the previous row. The drop file is named last and still loses to
    // the command line, so the source decides, not the order of the calls.
    name_com_port_line(0, LineSource::kCommandLine, c.command_line);
    name_com_port_line(0, LineSource::kDropFile, c.drop_file);
    const LineChoice choice = choose_com_port_line(0);
    EXPECT_EQ(choice.description, c.line) << c.name;
    EXPECT_EQ(choice.source, c.source) << c.name;
    EXPECT_EQ(line_for_com_port(1), "/dev/ttyS1") << c.name << ": other ports keep their own";
  }
  // The names would otherwise outlive this test and change port 0 for later ones in the same
  // process.
  name_com_port_line(0, LineSource::kCommandLine, "");
  name_com_port_line(0, LineSource::kDropFile, "");
}

TEST(InheritedHandle, OnlyAnOpenDescriptorOfTheRightKindIsTaken) {
  int sockets[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sockets), 0);
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  // Yields a number that was valid a moment ago. Nothing may open a descriptor before the checks,
  // because the system hands out the lowest free number again.
  const int closed = dup(pipe_ends[0]);
  close(closed);
  EXPECT_TRUE(inherited_handle_usable(sockets[0], HandleKind::kSocket));
  EXPECT_FALSE(inherited_handle_usable(sockets[0], HandleKind::kTerminal));
  EXPECT_FALSE(inherited_handle_usable(pipe_ends[0], HandleKind::kSocket)) << "a pipe is no socket";
  EXPECT_FALSE(inherited_handle_usable(closed, HandleKind::kSocket)) << "not open";
  EXPECT_FALSE(inherited_handle_usable(-1, HandleKind::kSocket));
  EXPECT_FALSE(inherited_handle_usable(0, HandleKind::kTerminal)) << "0 is the door's own input";
  for (int fd : {sockets[0], sockets[1], pipe_ends[0], pipe_ends[1]}) close(fd);
}

TEST(PosixSerialPorts, KeepsEachPortsLineAndNamesALineThatFails) {
  fake::FakeHost host;
  host.process.env["KESTRIX_COM2"] = "pty";
  host.process.env["KESTRIX_COM3"] = "fd:x";
  SerialPorts& ports = *posix_serial_ports();
  std::string error;

  // Port 1 is COM2, mapped to a pty above; port 2 is COM3, whose description cannot be opened.
  ASSERT_TRUE(ports.open(1, &error)) << error;
  Line* line = ports.line(1);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->name(), "pty");
  ASSERT_TRUE(ports.open(1, &error)) << "a reopen keeps the caller's line";
  // Comparing pointers shows that the second open kept the same object and did not build another
  // line of the same name.
  EXPECT_EQ(ports.line(1), line);

  EXPECT_FALSE(ports.open(2, &error));
  // A search from the end limited to position 0 is a prefix test: the message must begin with the
  // line's description, and the reason after it is left free.
  EXPECT_EQ(error.rfind("line \"fd:x\": ", 0), 0u) << error;
  EXPECT_EQ(ports.line(2), nullptr);

  // Runs the exit handlers by hand, without ending the test process. The pointer taken earlier
  // must not be used after this.
  host.process.run_exit_list();
  EXPECT_EQ(ports.line(1), nullptr) << "the lines close at process exit";
}

}  // namespace
}  // namespace host
