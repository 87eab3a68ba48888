// Whether a session is remote: a caller's line named at launch (the command
// line or KESTRIX_COM<n>) makes it so whatever the drop file says, and only
// a local session asked for at launch stays local with a line named.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "door/base/base.h"
#include "door/com/com.h"
#include "door/util/util.h"
#include "host/host.h"
#include "kestrix/control.h"
#include "tests/harness/fake_session.h"

namespace {

using harness::Driver;
using harness::RemoteSession;

struct Launch {
  const char* name;
  int8_t drop_file_port;     // what the drop file said: -1 is COM0
  const char* command_line;  // --line, -s
  const char* environment;   // KESTRIX_COM1
  bool local_asked;          // -l
  uint32_t baud;             // after the start
  int8_t port;
};

const Launch* current = nullptr;

// A drop file that says local, as the launch would leave it.
void launch_preset() {
  kx_control.baud = 0;
  kx_control.port_number = current->drop_file_port;
  kx_copy_text(kx_control.launch_line, current->command_line, sizeof kx_control.launch_line);
  kx_control.force_local = current->local_asked ? 1 : 0;
  auto& process = static_cast<host::fake::FakeProcess&>(host::process());
  process.env.erase("KESTRIX_COM1");
  if (current->environment[0] != '\0') process.env["KESTRIX_COM1"] = current->environment;
}

TEST(SessionLine, ALineNamedAtLaunchMakesALocalDropFileRemote) {
  static const Launch cases[] = {
      {"COM0 and --line", -1, "stdio", "", false, kestrix::kNominalRemoteRate, 0},
      {"COM0 and KESTRIX_COM1", -1, "", "stdio", false, kestrix::kNominalRemoteRate, 0},
      {"rate 0 on COM1 and --line", 0, "fd:7,telnet", "", false, kestrix::kNominalRemoteRate, 0},
      {"COM0 and no line named", -1, "", "", false, 0, -1},
      {"-l wins over KESTRIX_COM1", -1, "", "stdio", true, 0, -1},
  };
  for (const Launch& c : cases) {
    SCOPED_TRACE(c.name);
    current = &c;
    RemoteSession session(Driver::kFossil, launch_preset);
    EXPECT_EQ(kx_control.baud, c.baud);
    if (c.baud != 0) {
      EXPECT_EQ(kx_control.port_number, c.port);
      kx_port_send_block(reinterpret_cast<const uint8_t*>("hello"), 5);
      EXPECT_NE(session.caller_got().find("hello"), std::string::npos) << "the caller is on the line";
    }
  }
  current = nullptr;
}

}  // namespace
