// What the serial port tests share: the fake host with a recording FOSSIL,
// a recording bus and caller lines that open (or fail) as the test says;
// a remote session whose kernel step does nothing but note that it ran, and
// one trace in which the kernel steps ("poll"), the time-slice releases
// ("yield"), the FOSSIL calls ("fossil 19") and the bus's service() turns
// ("service") appear in the order they happened.
//
// The library is held before start-up for each test and forgotten after it
// (harness::HeldStart). Fatal errors end in
// host::fake::ExitCalled; fatal_text() catches one and returns what went to
// standard output.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "door/base/library_state.h"
#include "door/com/port_internal.h"
#include "door/com/uart_port.h"
#include "door/kernel/kernel_internal.h"
#include "host/fake/fake_host.h"
#include "host/fake/recording_bus.h"
#include "host/fake/recording_fossil.h"
#include "host/serial_ports.h"
#include "kestrix/kestrix.h"
#include "tests/harness/fake_session.h"

namespace com_test {

// Caller lines that open unless the test says they fail (with `failure` as
// the host's message).
class FakeSerialPorts : public host::SerialPorts {
 public:
  bool open(int port, std::string* error) override {
    opened.push_back(port);
    if (!fail) return true;
    *error = failure;
    return false;
  }
  host::Line* line(int) override { return nullptr; }

  std::vector<int> opened;
  bool fail = false;
  std::string failure;
};

// The time-slice release ends in the idle wait: noted in the trace.
class TraceIdle : public host::Idle {
 public:
  explicit TraceIdle(std::vector<std::string>& trace) : trace_(trace) {}
  void wait(int) override { trace_.emplace_back("yield"); }
  void add_source(int, short) override {}
  void remove_source(int) override {}

 private:
  std::vector<std::string>& trace_;
};

struct StepRecord {
  std::vector<std::string>* trace = nullptr;
  std::function<void()> on_step;  // extra work inside each kernel step
};
inline StepRecord step_record;

inline void note_step() {
  if (step_record.trace) step_record.trace->emplace_back("poll");
  if (step_record.on_step) step_record.on_step();
}

class ComTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The port layer on its own: the library held before start-up
    // (harness::HeldStart), so that the tests open the port themselves,
    // and no minute of the caller's time passes.
    kestrix::next_minute_time = INT64_MAX;

    // A remote session whose kernel step only notes itself: no carrier
    // check, time limit or local keyboard, no status line.
    kx_control.baud = 2400;
    kx_control.caller_minutes_left = 60;
    kx_control.inhibit_flags =
        KX_INHIBIT_CARRIER_CHECK | KX_INHIBIT_TIME_LIMIT | KX_INHIBIT_LOCAL_KEYBOARD;
    kx_control.kernel_step_hook = note_step;
    step_record = StepRecord{&trace, nullptr};

    fossil.on_call = [this](const host::fake::FossilCall& made) {
      char line[16];
      std::snprintf(line, sizeof line, "fossil %02X", made.function);
      trace.emplace_back(line);
    };
    bus.on_service = [this] { trace.emplace_back("service"); };
    host::Services mine;
    mine.serial_ports = &ports;
    mine.fossil = &fossil;
    mine.bus = &bus;
    mine.idle = &idle;
    previous_ = host::install(mine);
    uart_at(0x2F8);
  }

  void TearDown() override {
    host::install(previous_);
    step_record = StepRecord{};
  }

  // A UART that answers at `base`: IER reads back what is written, CTS and
  // carrier up, a 16550 (FIFOs on, nothing pending), transmitter empty; the
  // interrupt controllers with the usual lines masked.
  void uart_at(uint16_t base) {
    bus.fixed[base] = 0x00;        // RBR: never what was written (THR, divisor)
    bus.latched[base + 1] = 0x00;  // IER
    bus.fixed[base + 2] = 0xC1;    // IIR
    bus.latched[base + 3] = 0x03;  // LCR
    bus.latched[base + 4] = 0x01;  // MCR: DTR as the BBS left it
    bus.fixed[base + 5] = 0x60;    // LSR
    bus.fixed[base + 6] = 0xB0;    // MSR: carrier, DSR, CTS
    bus.latched[0x21] = 0xB8;
    bus.latched[0xA1] = 0x8F;
  }

  // Opens COM2 on the internal driver at 0x2F8, IRQ 3 (see uart_at). The
  // bus's latch does not know DLAB, so IER is put back to what the chip
  // would hold after the divisor's high byte went to the same address.
  void open_uart(uint32_t baud = 2400) {
    kx_control.fossil_disabled = 1;
    kx_control.port_number = 1;
    kx_control.baud = baud;
    kx_port_open();
    bus.latched[0x2F9] = 0x09;
  }

  // Runs `body`, which must end the process with a fatal error; returns
  // what it printed on standard error, or "no exit".
  template <typename Body>
  std::string fatal_text(Body body, int* code = nullptr) {
    testing::internal::CaptureStderr();
    try {
      body();
    } catch (const host::fake::ExitCalled& exit) {
      if (code) *code = exit.code;
      return testing::internal::GetCapturedStderr();
    }
    testing::internal::GetCapturedStderr();
    return "no exit";
  }

  std::vector<std::string> trace;
  harness::HeldStart held;
  host::fake::FakeHost& fake = held.fake;
  FakeSerialPorts ports;
  host::fake::RecordingFossil fossil;
  host::fake::RecordingBus bus;
  TraceIdle idle{trace};

 private:
  host::Services previous_;
};

}  // namespace com_test
