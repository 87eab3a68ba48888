// Lines that cannot be opened: each message names the line and says why,
// since the port layer shows it as the door's fatal error.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

#include "pty_pair.h"

namespace host {
namespace {

class LineOpenTest : public test::LineHostTest {};

TEST_F(LineOpenTest, FailuresNameTheLine) {
  // A port that is taken, for the listen case.
  const int taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(listen(taken, 1), 0);
  getsockname(taken, reinterpret_cast<sockaddr*>(&address), &size);
  const std::string busy_port = std::to_string(ntohs(address.sin_port));

  const struct {
    std::string description;
    const char* reason;
  } cases[] = {
      {"fd:987", "descriptor 987 is not open"},
      {"/dev/kestrix-no-such-device", "cannot open the device"},
      {"/dev/null", "not a serial device"},
      {"listen:127.0.0.1:" + busy_port, "cannot listen on the address"},
      {"unix:/" + std::string(200, 'x'), "too long"},
      {"bogus", "unknown kind"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(open_line(c.description, &error), nullptr) << c.description;
    EXPECT_EQ(error.rfind("line \"" + c.description + "\": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  ::close(taken);
}

}  // namespace
}  // namespace host
