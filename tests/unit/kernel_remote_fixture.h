// A remote session for the kernel tests: the started session of
// kernel_test_fixture.h, turned remote by opening COM1 at 38400 bit/s over a
// fake caller's line, through either serial driver (the test's parameter):
//   FOSSIL        the host's FOSSIL service, with no UART on the bus
//   internal UART the door's own driver on the PC bus with its 16550 and
//                 8259 models, the FOSSIL left alone (NoFossil)
// The idle wait advances the fake clock and gives the FOSSIL service and the
// bus their turn, as the host's own idle wait does, so that output drains and
// a hang-up's carrier wait ends while the door sleeps.
//
// Offers: the line (feed bytes, drop carrier, read what the caller got),
// caller_got() to read it after the driver has been given its turn,
// screen_shows() for the sysop's side, exit_of_step_at(), which runs a
// step that may end the session and leaves whatever log the test opened
// in place of the fixture's recording one, and fail_waits_after(), which
// turns a door waiting for ever into a failure.
//
// The harness's reset forgets the session, the port's variables and the
// internal driver's state (its rings aside) after each test.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "door/com/com.h"
#include "door/com/port_internal.h"
#include "door/com/uart_port.h"
#include "host/fake/fake_line.h"
#include "host/fossil_service.h"
#include "host/pc_bus.h"
#include "kernel_test_fixture.h"

namespace kernel_test {

enum class Driver { Fossil, Uart };

inline std::string driver_name(const ::testing::TestParamInfo<Driver>& info) {
  return info.param == Driver::Fossil ? "Fossil" : "Uart";
}

// The harness's idle wait that gives both drivers their turn, and its bus
// with nothing on it for the FOSSIL runs.
using harness::DriverIdle;
using harness::EmptyBus;

class RemoteKernelTest : public KernelTest, public ::testing::WithParamInterface<Driver> {
 protected:
  static constexpr uint32_t kBaud = 38400;

  void SetUp() override {
    KernelTest::SetUp();
    // What the local session had chosen for its own screen (session start
    // settles the remote caller's terminal once the port is open).
    kx_control.more_prompts_on = 0;
    kx_control.caller_screen_rows = 0;
    kx_control.caller_charset = 0;
    kx_control.terminal_profile = 0;

    wiring_ = std::make_unique<Wiring>(fake.clock);
    line = &wiring_->line;
    wiring_->ports.attach(0, line, false);
    host::Services mine;
    mine.serial_ports = &wiring_->ports;
    mine.fossil = &wiring_->fossil;
    mine.bus = GetParam() == Driver::Uart ? static_cast<host::Bus*>(&wiring_->pc_bus)
                                          : &wiring_->empty_bus;
    mine.idle = &wiring_->idle;
    previous_ = host::install(mine);

    // As session start leaves a remote caller on COM1.
    kx_control.port_number = 0;
    kx_control.baud = kBaud;
    kx_control.fossil_disabled = GetParam() == Driver::Uart;
    kestrix::start_baud = kBaud;
    kestrix::session_start_time = start_;
    kestrix::start_minutes_left = kx_control.caller_minutes_left;
    kx_port_open();
    ASSERT_EQ(kx_control.port_driver,
              GetParam() == Driver::Fossil ? kestrix::kDriverFossil : kestrix::kDriverUart);
  }

  void TearDown() override {
    if (kestrix::session_started) kx_port_close();  // an ended session has closed it
    host::install(previous_);
    line = nullptr;
    wiring_.reset();
    KernelTest::TearDown();
  }

  // What the caller has received, once the driver has sent what it holds
  // (a closed port has already handed its last bytes on, or lost them).
  std::string caller_got() {
    for (int turn = 0; turn < 100 && kestrix::session_started; ++turn) {
      if (kx_port_output_pending() == 0) break;
      wiring_->idle.wait(1);
    }
    return line->written;
  }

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
  void fail_waits_after(int64_t seconds) { wiring_->idle.give_up_at_ms = (start_ + seconds) * 1000; }

  // The caller's end, fresh for every SetUp.
  host::fake::FakeLine* line = nullptr;

 private:
  // The serial side, made anew by each SetUp so that a table of cases that
  // sets up again starts from a clean line and drivers.
  struct Wiring {
    explicit Wiring(host::fake::FakeClock& clock) : idle(clock) {}
    host::fake::FakeLine line{"COM1 line"};
    host::fake::FakeSerialPorts ports;
    host::FossilService fossil;
    host::PcBus pc_bus;
    EmptyBus empty_bus;
    DriverIdle idle;
  };
  std::unique_ptr<Wiring> wiring_;
  host::Services previous_;
};

}  // namespace kernel_test
