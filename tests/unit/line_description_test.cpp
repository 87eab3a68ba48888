/*
 * Checks how the text that names a caller's line is parsed into its kind and the descriptor, host,
 * port, path and options that go with it. One table holds texts that must be accepted, with each
 * resulting field, and the other holds texts that must be refused, with part of the reason. Both
 * tests call parse_line_description with a new description and error string for each row, so no
 * row depends on the one before.
 */
#include "host/posix/line_description.h"

#include <gtest/gtest.h>

#include <string>

namespace host {
namespace {

// Fields a kind does not use keep their defaults: descriptor -1, port 0, empty texts. A listening
// line speaks telnet even when not asked to, and its options may come in either order. Brackets
// around an IPv6 host are taken off. For a Unix socket or a device the rest of the text is the
// path, commas included, so ",telnet" there is no option.
TEST(LineDescription, GoodDescriptions) {
  static const struct {
    const char* text;
    LineKind kind;
    int fd;
    const char* host;
    uint16_t port;
    const char* path;
    bool telnet;
    // Rows that leave this out expect the default wait, so only the listening lines with a wait
    // option spell it out.
    int caller_wait_seconds = kDefaultCallerWaitSeconds;
  } cases[] = {
      {"stdio", LineKind::kStdio, -1, "", 0, "", false},
      {"pty", LineKind::kPty, -1, "", 0, "", false},
      {"fd:3", LineKind::kDescriptor, 3, "", 0, "", false},
      {"fd:0,telnet", LineKind::kDescriptor, 0, "", 0, "", true},
      {"connect:relay.example:2323", LineKind::kConnect, -1, "relay.example", 2323, "", false},
      {"connect:[::1]:23,telnet", LineKind::kConnect, -1, "::1", 23, "", true},
      {"listen:127.0.0.1:65535", LineKind::kListen, -1, "127.0.0.1", 65535, "", true},
      {"listen:0.0.0.0:2323,telnet", LineKind::kListen, -1, "0.0.0.0", 2323, "", true},
      {"listen:127.0.0.1:2323,wait=1", LineKind::kListen, -1, "127.0.0.1", 2323, "", true, 1},
      {"listen:[::1]:2323,telnet,wait=86400", LineKind::kListen, -1, "::1", 2323, "", true, 86400},
      {"listen:[::1]:2323,wait=30,telnet", LineKind::kListen, -1, "::1", 2323, "", true, 30},
      {"unix:/run/bbs/node1.sock", LineKind::kUnix, -1, "", 0, "/run/bbs/node1.sock", false},
      {"unix:/tmp/a,telnet", LineKind::kUnix, -1, "", 0, "/tmp/a,telnet", false},
      {"/dev/ttyS0", LineKind::kDevice, -1, "", 0, "/dev/ttyS0", false},
      {"/dev/serial/by-id/usb-FTDI,x", LineKind::kDevice, -1, "", 0, "/dev/serial/by-id/usb-FTDI,x", false},
  };
  for (const auto& c : cases) {
    LineDescription description;
    std::string error;
    ASSERT_TRUE(parse_line_description(c.text, &description, &error)) << c.text << ": " << error;
    EXPECT_EQ(description.kind, c.kind) << c.text;
    EXPECT_EQ(description.fd, c.fd) << c.text;
    EXPECT_EQ(description.host, c.host) << c.text;
    EXPECT_EQ(description.port, c.port) << c.text;
    EXPECT_EQ(description.path, c.path) << c.text;
    EXPECT_EQ(description.telnet, c.telnet) << c.text;
    EXPECT_EQ(description.caller_wait_seconds, c.caller_wait_seconds) << c.text;
  }
}

TEST(LineDescription, BadDescriptionsNameTheLine) {
  // Numbers are digits alone: a sign, a space or a trailing letter is refused, and so is a
  // descriptor too large for an int. The limits are tested from just outside, port 0 and 65536,
  // wait 0 and 86401, where the table above accepts 65535, 1 and 86400. An IPv6 host needs
  // brackets because its own colons would hide the one before the port.
  static const struct {
    const char* text;
    const char* reason;  // a part of the message after the line's name
  } cases[] = {
      {"", "no line given"},
      {"tcp:1.2.3.4:23", "unknown kind"},
      {"ttyS0", "unknown kind"},
      {"STDIO", "unknown kind"},
      {"stdio,telnet", "takes no options"},
      {"pty,telnet", "takes no options"},
      {"fd:", "not a number"},
      {"fd:abc", "not a number"},
      {"fd:-1", "not a number"},
      {"fd:+3", "not a number"},
      {"fd: 3", "not a number"},
      {"fd:99999999999", "not a number"},
      {"fd:3,binary", "only option"},
      {"fd:3,telnet,telnet", "given twice"},
      {"fd:3,wait=5", "only option"},
      {"connect:h:23,wait=5", "only option"},
      {"connect:h:23,", "only option"},
      {"connect:host", "HOST:PORT"},
      {"connect::23", "host is missing"},
      {"connect:[]:23", "host is missing"},
      {"connect:h:0", "1 to 65535"},
      {"connect:h:65536", "1 to 65535"},
      {"connect:h:", "1 to 65535"},
      {"connect:h:23x", "1 to 65535"},
      {"connect:::1:23", "needs brackets"},
      {"listen:127.0.0.1", "HOST:PORT"},
      {"listen:127.0.0.1:23,wait=0", "from 1 to 86400"},
      {"listen:127.0.0.1:23,wait=86401", "from 1 to 86400"},
      {"listen:127.0.0.1:23,wait=", "from 1 to 86400"},
      {"listen:127.0.0.1:23,wait=5s", "from 1 to 86400"},
      {"listen:127.0.0.1:23,wait=-5", "from 1 to 86400"},
      {"listen:127.0.0.1:23,wait=5,wait=6", "given twice"},
      {"listen:127.0.0.1:23,linger", "\",wait=SECONDS\""},
      {"unix:", "path is missing"},
  };
  for (const auto& c : cases) {
    LineDescription description;
    std::string error;
    EXPECT_FALSE(parse_line_description(c.text, &description, &error)) << c.text;
    // The message must begin by quoting the whole text as given, even when it is empty, which
    // gives two quotes with nothing between them.
    EXPECT_EQ(error.rfind(std::string("line \"") + c.text + "\": ", 0), 0u) << c.text << " -> " << error;
    // The reason is looked for anywhere in the message, so its wording may grow around these parts
    // without breaking the test.
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
  }
}

}  // namespace
}  // namespace host
