// The COM port map and the POSIX serial ports that keep each port's line.
#include <gtest/gtest.h>

#include <string>

#include "host/fake/fake_host.h"
#include "host/line.h"
#include "host/posix/posix_services.h"

namespace host {
namespace {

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
    fake::FakeHost host;
    if (c.variable) host.process.env[c.variable] = c.value;
    EXPECT_EQ(line_for_com_port(c.port), c.line) << c.name;
  }
}

TEST(PosixSerialPorts, KeepsEachPortsLineAndNamesALineThatFails) {
  fake::FakeHost host;
  host.process.env["KESTRIX_COM2"] = "pty";
  host.process.env["KESTRIX_COM3"] = "fd:x";
  SerialPorts& ports = *posix_serial_ports();
  std::string error;

  ASSERT_TRUE(ports.open(1, &error)) << error;
  Line* line = ports.line(1);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->name(), "pty");
  ASSERT_TRUE(ports.open(1, &error)) << "a reopen keeps the caller's line";
  EXPECT_EQ(ports.line(1), line);

  EXPECT_FALSE(ports.open(2, &error));
  EXPECT_EQ(error.rfind("line \"fd:x\": ", 0), 0u) << error;
  EXPECT_EQ(ports.line(2), nullptr);

  host.process.run_exit_list();
  EXPECT_EQ(ports.line(1), nullptr) << "the lines close at process exit";
}

}  // namespace
}  // namespace host
