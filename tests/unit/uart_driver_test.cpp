// The internal UART driver's set-up and restore against a recording bus:
// the register sequence, the interrupt line mapping, FIFO and rate, the
// presence test and what close gives back.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "com_test_fixture.h"

namespace {

using com_test::ComTest;
using Log = std::vector<std::string>;

void earlier_handler() {}

TEST_F(ComTest, SetUpSequence) {
  uart_at(0x2F8);
  bus.latched[0x2F9] = 0x05;  // IER as the BBS left it
  bus.latched[0x21] = 0xB0;   // IRQ 3 unmasked
  kx_control.fossil_disabled = 1;
  kx_control.port_number = 1;
  kx_control.baud = 38400;
  kx_control.fifo_trigger_level = 14;
  kx_port_open();
  EXPECT_EQ(bus.log(), (Log{
                           // presence test
                           "in 2F9=05", "out 2F9=00", "in 2F9=00",
                           // CTS
                           "in 2FE=B0",
                           // mask the line, flush both rings (no FIFO known yet)
                           "cli", "in 21=B0", "out 21=B8", "cli", "sti", "cli", "sti", "sti",
                           // vector
                           "getvec 0B", "setvec 0B",
                           // 8N1
                           "out 2FB=03",
                           // MCR: DTR as found, RTS and OUT2; FIFO at 14
                           "cli", "in 2FC=01", "out 2FC=0B", "out 2FA=C1", "in 2FA=C1", "sti",
                           // received-data and modem-status interrupts
                           "out 2F9=09",
                           // unmask the line
                           "cli", "in 21=B8", "out 21=B0", "sti",
                           // divisor 3
                           "cli", "in 2FB=03", "out 2FB=83", "out 2F8=03", "out 2F9=00",
                           "in 2FB=83", "out 2FB=03", "sti",
                       }));
  EXPECT_EQ(bus.vectors[0x0B], &kestrix::uart_interrupt_handler);
  EXPECT_EQ(kestrix::uart.saved_ier, 0x05);
  EXPECT_EQ(kestrix::uart.saved_mcr, 0x01);
  EXPECT_EQ(kestrix::uart.saved_pic_mask, 0xB0);
  EXPECT_EQ(kestrix::uart.cts_held, 0);
  EXPECT_EQ(kestrix::uart.flow_control, 2);
}

TEST_F(ComTest, InterruptLineMapping) {
  static const struct {
    uint8_t irq;
    uint8_t vector;
    uint16_t mask_port;
    uint8_t bit;
    Log end_of_interrupt;
  } cases[] = {
      {3, 0x0B, 0x21, 0x08, {"out 20=20"}},
      {4, 0x0C, 0x21, 0x10, {"out 20=20"}},
      {7, 0x0F, 0x21, 0x80, {"out 20=20"}},
      {10, 0x72, 0xA1, 0x04, {"out A0=20", "out 20=20"}},
      {15, 0x77, 0xA1, 0x80, {"out A0=20", "out 20=20"}},
  };
  for (const auto& c : cases) {
    bus = host::fake::RecordingBus();
    uart_at(0x2F8);
    bus.latched[c.mask_port] = 0x00;
    kx_control.port_irq = c.irq;
    open_uart();
    EXPECT_EQ(bus.writes_to(c.mask_port), (std::vector<uint8_t>{c.bit, 0x00})) << int(c.irq);
    EXPECT_EQ(bus.vectors[c.vector], &kestrix::uart_interrupt_handler) << int(c.irq);
    EXPECT_EQ(kestrix::uart.irq_bit, c.bit) << int(c.irq);

    const size_t before = bus.events.size();
    bus.interrupt(c.vector);
    Log expected{"in 2FA=C1"};  // nothing pending: straight to the end-of-interrupt
    expected.insert(expected.end(), c.end_of_interrupt.begin(), c.end_of_interrupt.end());
    EXPECT_EQ(bus.log(before + 1), expected) << int(c.irq);
    kx_port_close();
  }
}

TEST_F(ComTest, FifoTriggerLevels) {
  static const struct {
    const char* name;
    uint8_t level;
    uint8_t disabled;
    uint8_t iir;
    std::vector<uint8_t> fcr_writes;  // at set-up
    uint8_t stored_level;
    uint8_t fifo_present;
  } cases[] = {
      {"level 1", 1, 0, 0xC1, {0x01}, 1, 0xC0},
      {"level 4", 4, 0, 0xC1, {0x41}, 4, 0xC0},
      {"level 8", 8, 0, 0xC1, {0x81}, 8, 0xC0},
      {"level 14", 14, 0, 0xC1, {0xC1}, 14, 0xC0},
      {"level 2 becomes 4", 2, 0, 0xC1, {0x41}, 4, 0xC0},
      {"level 0 becomes 4", 0, 0, 0xC1, {0x41}, 4, 0xC0},
      {"8250 or 16450: no FIFO", 14, 0, 0x01, {0xC1}, 14, 0x00},
      {"FIFO left alone: the earlier finding stays", 2, 1, 0xC1, {}, 2, 0x80},
  };
  for (const auto& c : cases) {
    bus = host::fake::RecordingBus();
    uart_at(0x2F8);
    bus.fixed[0x2FA] = c.iir;
    kestrix::uart.fifo_present = 0x80;  // from an earlier set-up
    kestrix::uart.fcr_value = 0x81;
    kx_control.fifo_trigger_level = c.level;
    kx_control.fifo_disabled = c.disabled;
    open_uart();
    std::vector<uint8_t> fcr = bus.writes_to(0x2FA);
    // The set-up's flushes clear the FIFO an earlier set-up found (0x81 | clear bit).
    std::vector<uint8_t> expected{0x85, 0x83};
    expected.insert(expected.end(), c.fcr_writes.begin(), c.fcr_writes.end());
    EXPECT_EQ(fcr, expected) << c.name;
    EXPECT_EQ(kx_control.fifo_trigger_level, c.stored_level) << c.name;
    EXPECT_EQ(kestrix::uart.fifo_present, c.fifo_present) << c.name;

    // The flushes clear a FIFO only where one was found.
    const size_t before = bus.events.size();
    kx_port_flush_output();
    kx_port_flush_input();
    std::vector<uint8_t> flush_writes;
    for (size_t i = before; i < bus.events.size(); ++i) {
      const auto& e = bus.events[i];
      if (e.kind == host::fake::BusEvent::Out && e.port == 0x2FA) flush_writes.push_back(e.value);
    }
    const uint8_t fcr_value = kestrix::uart.fcr_value;
    const std::vector<uint8_t> expected_flush =
        c.fifo_present ? std::vector<uint8_t>{uint8_t(fcr_value | 4), uint8_t(fcr_value | 2)}
                       : std::vector<uint8_t>{};
    EXPECT_EQ(flush_writes, expected_flush) << c.name;
    kx_port_close();
  }
}

TEST_F(ComTest, RateDivisor) {
  static const struct {
    uint32_t baud;
    int divisor;  // -1: the latch is not written
  } cases[] = {
      {115200, 1}, {57600, 2}, {38400, 3}, {19200, 6}, {2400, 48}, {300, 384},
      {110, -1},   {14400, 8}, {230400, -1}, {7, -1},
  };
  for (const auto& c : cases) {
    bus = host::fake::RecordingBus();
    uart_at(0x2F8);
    open_uart(c.baud);
    const Log log = bus.log();
    const auto dlab = std::find(log.begin(), log.end(), "out 2FB=83");
    if (c.divisor < 0) {
      EXPECT_EQ(dlab, log.end()) << c.baud;
      EXPECT_EQ(bus.writes_to(0x2F8).size(), 0u) << c.baud;
      kx_port_close();
      continue;
    }
    ASSERT_NE(dlab, log.end()) << c.baud;
    char low[16], high[16];
    std::snprintf(low, sizeof low, "out 2F8=%02X", c.divisor & 0xFF);
    std::snprintf(high, sizeof high, "out 2F9=%02X", c.divisor >> 8);
    EXPECT_EQ(Log(dlab, log.end()),
              (Log{"out 2FB=83", low, high, "in 2FB=83", "out 2FB=03", "sti"}))
        << c.baud;
    kx_port_close();
  }
}

TEST_F(ComTest, NoUartIsFatalBeforeTheControllerOrVector) {
  uart_at(0x2F8);
  bus.latched.erase(0x2F9);
  bus.fixed[0x2F9] = 0xFF;  // nothing there: an open bus
  kx_control.fossil_disabled = 1;
  kx_control.port_number = 1;
  EXPECT_EQ(fatal_text([] { kx_port_open(); }),
            "Critical Error [Kestrix]: No UART at specified port address.\n\n");
  EXPECT_FALSE(bus.touched_port(0x21));
  EXPECT_FALSE(bus.touched_port(0xA1));
  EXPECT_FALSE(bus.touched_vectors());
}

TEST_F(ComTest, RestoreSequence) {
  uart_at(0x2F8);
  bus.latched[0x2F9] = 0x05;
  bus.vectors[0x0B] = earlier_handler;
  open_uart();
  const size_t before = bus.events.size();
  kx_port_close();
  EXPECT_EQ(bus.log(before), (Log{"out 2FC=01", "out 2F9=05", "cli", "in 21=B0", "out 21=B8",
                                  "sti", "setvec 0B"}));
  EXPECT_EQ(bus.vectors[0x0B], &earlier_handler);
}

// Only the port's own mask bit goes back to how it was found; other lines
// keep what was done to them while the port was open.
TEST_F(ComTest, RestoreGivesBackOnlyTheOwnMaskBit) {
  static const struct {
    const char* name;
    uint8_t found;
    uint8_t meanwhile;  // the mask just before close
    uint8_t restored;
  } cases[] = {
      {"masked at open: masked again", 0xB8, 0x00, 0x08},
      {"unmasked at open: unmasked", 0xB0, 0xFF, 0xF7},
      {"other lines changed meanwhile", 0xF8, 0x30, 0x38},
  };
  for (const auto& c : cases) {
    bus = host::fake::RecordingBus();
    uart_at(0x2F8);
    bus.latched[0x21] = c.found;
    open_uart();
    bus.latched[0x21] = c.meanwhile;
    kx_port_close();
    EXPECT_EQ(bus.latched[0x21], c.restored) << c.name;
  }
}

}  // namespace
