// A remote session for the kernel tests: the harness's remote session
// (harness::RemoteSession) under the fixture of kernel_test_fixture.h, a
// caller on COM1 at 38400 bit/s over a fake line, through either serial
// driver (the test's parameter):
//   FOSSIL        the host's FOSSIL service, with no UART on the bus
//   internal UART the door's own driver on the PC bus with its 16550 and
//                 8259 models, the FOSSIL left alone (NoFossil)
// The harness's idle wait advances the fake clock and gives the FOSSIL
// service and the bus their turn, as the host's own idle wait does, so
// that output drains and a hang-up's carrier wait ends while the door
// sleeps.
//
// Offers: the line (feed bytes, drop carrier, read what the caller got),
// caller_got() to read it after the driver has been given its turn,
// screen_shows() for the sysop's side, exit_of_step_at(), which runs a
// step that may end the session and leaves whatever log the test opened
// in place of the fixture's recording one, and fail_waits_after(), which
// turns a door waiting for ever into a failure.
//
// A table of cases that sets up again starts from a fresh line and
// drivers; the harness forgets the session after each test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "door/com/port_internal.h"
#include "host/fake/fake_line.h"
#include "kernel_test_fixture.h"
#include "tests/harness/fake_session.h"

namespace kernel_test {

enum class Driver { Fossil, Uart };

inline std::string driver_name(const ::testing::TestParamInfo<Driver>& info) {
  return info.param == Driver::Fossil ? "Fossil" : "Uart";
}

inline harness::Driver harness_driver(Driver driver) {
  return driver == Driver::Fossil ? harness::Driver::kFossil : harness::Driver::kUart;
}

// The parameter comes first, so that the session the fixture starts can
// be started on the driver it names.
class RemoteKernelTest : public ::testing::WithParamInterface<Driver>, public KernelTest {
 protected:
  // `wrap` makes the line the session uses out of the fake line, as the
  // harness's remote session takes it.
  explicit RemoteKernelTest(harness::RemoteSession::LineWrap wrap = nullptr)
      : KernelTest(std::make_unique<harness::RemoteSession>(harness_driver(GetParam()), settled_terminal,
                                                            std::move(wrap))),
        remote_(static_cast<harness::RemoteSession&>(*session_)) {}

  void SetUp() override {
    KernelTest::SetUp();
    line = &remote_.line;
    // An ANSI caller, as the drop file would say, non-stop, whose terminal
    // is left for a test to settle again as session start does.
    kx_control.caller_ansi = 1;
    kx_control.more_prompts_on = 0;
    kx_control.caller_screen_rows = 0;
    kx_control.launch_charset = KX_CHARSET_AUTO;
    kx_control.caller_charset = KX_CHARSET_AUTO;
    kx_control.terminal_profile = KX_PROFILE_AUTO;
    ASSERT_EQ(kx_control.port_driver,
              GetParam() == Driver::Fossil ? kestrix::kDriverFossil : kestrix::kDriverUart);
  }

  void TearDown() override {
    line = nullptr;
    KernelTest::TearDown();
  }

  // What the caller has received, once the driver has sent what it holds
  // (a closed port has already handed its last bytes on, or lost them).
  std::string caller_got() { return remote_.caller_got(); }

  // Whether a row of the local screen's user area holds `words`.
  bool screen_shows(const std::string& words) {
    for (int row = 1; row <= 23; ++row) {
      if (text(row).find(words) != std::string::npos) return true;
    }
    return false;
  }

  // Like ending_step_at, but the session end tells whatever log is open.
  int exit_of_step_at(int64_t seconds) {
    try {
      step_at(seconds);
    } catch (const host::fake::ExitCalled& exit) {
      return exit.code;
    }
    return -1;
  }

  // Sleeping past `seconds` of session time throws: a door stuck in a wait.
  void fail_waits_after(int64_t seconds) { remote_.idle.give_up_at_ms = (start_ + seconds) * 1000; }

  // The session's idle wait (what it slept, how often it woke).
  harness::DriverIdle& idle() { return remote_.idle; }

  // The caller's end, fresh for every SetUp.
  host::fake::FakeLine* line = nullptr;

 private:
  // The caller's terminal settled at launch: no probe goes to the line
  // before the test's own bytes.
  static void settled_terminal() { kx_control.launch_charset = KX_CHARSET_CP437; }

  harness::RemoteSession& remote_;
};

}  // namespace kernel_test
