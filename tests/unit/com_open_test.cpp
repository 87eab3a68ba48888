// Opening and closing the port: overrides, the caller's line, the driver
// choice, the FOSSIL set-up and what the internal driver is given (address,
// interrupt line, ring sizes), and the fatal errors of open.
#include <string>
#include <vector>

#include "com_test_fixture.h"

namespace {

using com_test::ComTest;
using Log = std::vector<std::string>;

// A baud of 0 marks the session as local: open leaves the driver at 0, and the close after it
// finds no driver to shut down. Line, FOSSIL and bus are each checked, since touching one of them
// would disturb a port the session does not use.
TEST_F(ComTest, LocalSessionOpensAndClosesNothing) {
  kx_control.baud = 0;
  kx_port_open();
  kx_port_close();
  EXPECT_EQ(kx_control.port_driver, 0);
  EXPECT_TRUE(ports.opened.empty());
  EXPECT_TRUE(fossil.calls.empty());
  EXPECT_TRUE(bus.events.empty());
}

// The probe is function 04, and the exact answer 0x1954 selects the FOSSIL (driver 1); 0x1955 is
// off by one and falls back to the internal driver (2). After a failed probe no further FOSSIL
// call is made, and with the FOSSIL switched off not even the probe goes out.
TEST_F(ComTest, DriverChoice) {
  static const struct {
    const char* name;
    uint8_t fossil_disabled;
    uint16_t init_answer;
    uint8_t driver;
    Log fossil_calls;
  } cases[] = {
      {"FOSSIL answers", 0, 0x1954, 1, {"04:00", "0F:02", "00:A3"}},
      {"no FOSSIL for the port", 0, 0x0000, 2, {"04:00"}},
      {"wrong signature", 0, 0x1955, 2, {"04:00"}},
      {"FOSSIL switched off", 1, 0x1954, 2, {}},
  };
  for (const auto& c : cases) {
    fossil.calls.clear();
    uart_at(0x3F8);
    // Open and close leave the driver number set, and open stores the address it settles on, so
    // both are cleared to make each case choose afresh.
    kx_control.port_driver = 0;
    kx_control.port_address = 0;
    kx_control.fossil_disabled = c.fossil_disabled;
    fossil.init_answer = c.init_answer;
    kx_port_open();
    EXPECT_EQ(kx_control.port_driver, c.driver) << c.name;
    EXPECT_EQ(fossil.log(), c.fossil_calls) << c.name;
    // The switched-off case logs no call, so there is no first entry to look at.
    if (!fossil.calls.empty()) {
      EXPECT_EQ(fossil.calls[0].bx, 0) << c.name;
      EXPECT_EQ(fossil.calls[0].dx, 0) << c.name;
    }
    kx_port_close();
  }
}

// The top three bits of AL carry the rate and the low five stay 00011 (8 data bits, no parity, 1
// stop bit). Each doubling of the rate adds 0x20: 9600 gives 0xE3, and 19200 wraps past 0xFF to
// 0x03. A rate outside the table skips function 00, but flow control is still set and the FOSSIL
// stays in use.
TEST_F(ComTest, FossilRateAndFlowControl) {
  static const struct {
    uint32_t baud;
    uint16_t inhibit;
    Log calls;
  } cases[] = {
      {300, 0, {"04:00", "0F:02", "00:43"}},
      {600, 0, {"04:00", "0F:02", "00:63"}},
      {1200, 0, {"04:00", "0F:02", "00:83"}},
      {2400, 0, {"04:00", "0F:02", "00:A3"}},
      {4800, 0, {"04:00", "0F:02", "00:C3"}},
      {9600, 0, {"04:00", "0F:02", "00:E3"}},
      {19200, 0, {"04:00", "0F:02", "00:03"}},
      {38400, 0, {"04:00", "0F:02", "00:23"}},
      {57600, 0, {"04:00", "0F:02"}},   // not in the table: the driver keeps its rate
      {115200, 0, {"04:00", "0F:02"}},
      {14400, 0, {"04:00", "0F:02"}},
      {9600, KX_INHIBIT_FOSSIL_RATE, {"04:00", "0F:02"}},
  };
  for (const auto& c : cases) {
    fossil.calls.clear();
    kx_control.baud = c.baud;
    // The case's flag is added to those the fixture set and taken off again after open, so the
    // kernel step stays quiet and the next case starts from the same flags.
    kx_control.inhibit_flags |= c.inhibit;
    kx_port_open();
    kx_control.inhibit_flags &= static_cast<uint16_t>(~c.inhibit);
    EXPECT_EQ(fossil.log(), c.calls) << c.baud << " inhibit " << c.inhibit;
    EXPECT_EQ(kx_control.port_driver, 1) << c.baud;
  }
}

// A locked rate of 1 and a port override of 0xFF both stand for "not given". A locked rate
// replaces a non-zero drop file rate; with a rate of 0 the session stays local unless the inhibit
// flag lets the locked rate apply.
TEST_F(ComTest, LockedRateAndPortOverride) {
  static const struct {
    const char* name;
    uint32_t locked;
    uint16_t inhibit;
    uint32_t drop_file_baud;
    uint8_t override_port;
    uint32_t baud;
    int port;  // -1: the session stays local
  } cases[] = {
      {"no locked rate", 1, 0, 2400, 0xFF, 2400, 0},
      {"locked rate replaces the drop file's", 19200, 0, 2400, 0xFF, 19200, 0},
      {"locked rate keeps a local session local", 19200, 0, 0, 0xFF, 0, -1},
      {"bit 3 makes the locked rate open the port", 19200, KX_INHIBIT_LOCAL_LOCKED_RATE, 0, 0xFF,
       19200, 0},
      {"port override", 1, 0, 2400, 1, 2400, 1},
  };
  for (const auto& c : cases) {
    fossil.calls.clear();
    ports.opened.clear();
    // Open writes the chosen port and rate back to the control block, so the fields are set anew
    // or one case's 19200 would reach the next.
    kx_control.port_driver = 0;
    kx_control.port_number = 0;
    kx_control.baud = c.drop_file_baud;
    kx_control.inhibit_flags |= c.inhibit;
    kestrix::locked_rate = c.locked;
    kestrix::port_override = c.override_port;
    kx_port_open();
    kx_control.inhibit_flags &= static_cast<uint16_t>(~c.inhibit);
    EXPECT_EQ(kx_control.baud, c.baud) << c.name;
    if (c.port < 0) {
      EXPECT_TRUE(ports.opened.empty()) << c.name;
      EXPECT_TRUE(fossil.calls.empty()) << c.name;
      EXPECT_EQ(kx_control.port_driver, 0) << c.name;
      continue;
    }
    EXPECT_EQ(kx_control.port_number, c.port) << c.name;
    EXPECT_EQ(ports.opened, std::vector<int>{c.port}) << c.name;
    // The override must reach the driver as well as the host line: DX carries the zero-based port
    // in each call.
    for (const auto& made : fossil.calls) EXPECT_EQ(made.dx, c.port) << c.name;
  }
}

// The host's message is fitted into one sentence: a trailing full stop and newline are not
// doubled, and an empty message drops the colon too. Port numbers count from 0 but print from 1,
// so port 2 reads COM3.
TEST_F(ComTest, LineThatCannotBeOpenedIsFatalBeforeAnyDriver) {
  static const struct {
    int8_t port;
    const char* failure;
    const char* printed;
  } cases[] = {
      {0, "line \"/dev/ttyS0\": cannot open the device (No such file or directory)",
       "Critical Error [Kestrix]: Unable to open serial port COM1: line \"/dev/ttyS0\": cannot open "
       "the device (No such file or directory).\n\n"},
      {2, "line \"connect:bbs:2323\": cannot connect (Connection refused).\n",
       "Critical Error [Kestrix]: Unable to open serial port COM3: line \"connect:bbs:2323\": cannot "
       "connect (Connection refused).\n\n"},
      {1, "", "Critical Error [Kestrix]: Unable to open serial port COM2.\n\n"},
  };
  kx_control.critical_errorlevel = 9;
  ports.fail = true;
  for (const auto& c : cases) {
    ports.failure = c.failure;
    kx_control.port_number = c.port;
    // This stays -1 if open returns without exiting, which the check for 9 then catches.
    int code = -1;
    EXPECT_EQ(fatal_text([] { kx_port_open(); }, &code), c.printed) << c.failure;
    EXPECT_EQ(code, 9) << c.failure;
  }
  EXPECT_TRUE(fossil.calls.empty());
  EXPECT_TRUE(bus.events.empty());
}

// The address the internal driver is set up at: the control block's, the
// BIOS data area's for COM1-COM4, else the default table for COM1-COM8.
TEST_F(ComTest, PortAddress) {
  static const struct {
    const char* name;
    int8_t port;
    uint16_t preset;
    uint16_t bios;
    uint16_t address;  // 0: fatal
    bool bios_asked;
  } cases[] = {
      {"preset address is kept", 0, 0x3E8, 0x3F8, 0x3E8, false},
      {"BIOS entry for COM1", 0, 0, 0x2E8, 0x2E8, true},
      {"no BIOS entry for COM2", 1, 0, 0, 0x2F8, true},
      {"no BIOS entry for COM4", 3, 0, 0, 0x2E8, true},
      {"COM5 is not in the BIOS table", 4, 0, 0x3F8, 0x4220, false},
      {"COM6", 5, 0, 0, 0x4228, false},
      {"COM7", 6, 0, 0, 0x5220, false},
      {"COM8", 7, 0, 0, 0x5228, false},
      {"COM9 has no address", 8, 0, 0, 0, false},
      {"port 0xFF has no address", -1, 0, 0, 0, false},
  };
  kx_control.fossil_disabled = 1;
  for (const auto& c : cases) {
    // Assigning over the bus keeps the object the host already points to, while dropping the last
    // case's events, BIOS lookups and UART registers.
    bus = host::fake::RecordingBus();
    bus.on_service = nullptr;
    // All entries get the same value, so a wrong lookup for COM5 would show up as 0x3F8 instead of
    // 0x4220.
    for (uint16_t& entry : bus.bios_addresses) entry = c.bios;
    kx_control.port_number = c.port;
    kx_control.port_address = c.preset;
    kx_control.port_irq = 0;
    if (c.address == 0) {
      EXPECT_EQ(fatal_text([] { kx_port_open(); }),
                "Critical Error [Kestrix]: Serial port address unknown.\n\n")
          << c.name;
      EXPECT_TRUE(bus.events.empty()) << c.name << ": nothing touched before the error";
      continue;
    }
    uart_at(c.address);
    kx_port_open();
    EXPECT_EQ(kx_control.port_address, c.address) << c.name;
    // Base + 1 is the interrupt enable register; touching it shows that the driver programmed the
    // chip at this address and did not merely store the number.
    EXPECT_TRUE(bus.touched_port(static_cast<uint16_t>(c.address + 1))) << c.name;
    EXPECT_EQ(!bus.bios_asked.empty(), c.bios_asked) << c.name;
    kx_port_close();
  }
}

TEST_F(ComTest, InterruptLineDefaults) {
  static const struct {
    int8_t port;
    uint8_t irq;
    uint8_t settled;
    uint8_t vector;
  } cases[] = {
      {1, 16, 3, 0x0B},  // out of range for COM2: its default, stored back
      {1, 0, 3, 0x0B},  {0, 0, 4, 0x0C},  {2, 0, 4, 0x0C},  {3, 0, 3, 0x0B},
      {5, 0, 3, 0x0B},  {0, 5, 5, 0x0D},  {0, 15, 15, 0x77}, {0, 255, 4, 0x0C},
  };
  kx_control.fossil_disabled = 1;
  for (const auto& c : cases) {
    bus.events.clear();
    kx_control.port_number = c.port;
    // A preset address keeps the address lookup out of this test, so one UART serves all the
    // ports.
    kx_control.port_address = 0x2F8;
    kx_control.port_irq = c.irq;
    uart_at(0x2F8);
    kx_port_open();
    EXPECT_EQ(kx_control.port_irq, c.settled) << int(c.port) << " irq " << int(c.irq);
    EXPECT_EQ(kestrix::uart.vector, c.vector) << int(c.port) << " irq " << int(c.irq);
    kx_port_close();
  }
}

// A size of 0 takes the default. The marks sit at three quarters and one quarter of the receive
// ring: 100 gives 75 and 25. The receive limit is 21845 because 3 * 21845 = 65535 still fits in 16
// bits, while 3 * 21846 does not.
TEST_F(ComTest, RingSizesAndMarks) {
  static const struct {
    uint16_t rx, tx;
    uint16_t rx_settled, tx_settled, high, low;
  } cases[] = {
      {0, 0, 256, 1024, 192, 64},
      {100, 50, 100, 50, 75, 25},
      {21845, 32767, 21845, 32767, 16383, 5461},
      {21846, 32768, 21845, 32767, 16383, 5461},  // cut to what 16-bit counts carry
      {65535, 65535, 21845, 32767, 16383, 5461},
  };
  for (const auto& c : cases) {
    kx_control.receive_buffer_size = c.rx;
    kx_control.transmit_buffer_size = c.tx;
    open_uart();
    EXPECT_EQ(kx_control.receive_buffer_size, c.rx_settled) << c.rx;
    EXPECT_EQ(kx_control.transmit_buffer_size, c.tx_settled) << c.tx;
    EXPECT_EQ(kestrix::uart.rx_size, c.rx_settled) << c.rx;
    EXPECT_EQ(kestrix::uart.tx_size, c.tx_settled) << c.tx;
    EXPECT_EQ(kestrix::uart.rx_high_mark, c.high) << c.rx;
    EXPECT_EQ(kestrix::uart.rx_low_mark, c.low) << c.rx;
    kx_port_close();
  }
}

// A program run closes and reopens the port: the same sizes keep the same
// rings, so runs do not pile up allocations.
TEST_F(ComTest, ReopenKeepsRingsOfTheSameSize) {
  open_uart();
  const uint8_t* rx = kestrix::uart.rx_ring;
  const uint8_t* tx = kestrix::uart.tx_ring;
  kx_port_close();
  open_uart();
  EXPECT_EQ(kestrix::uart.rx_ring, rx);
  EXPECT_EQ(kestrix::uart.tx_ring, tx);
  kx_port_close();
}

// Close picks the driver from port_driver and leaves that field set, so a second close repeats the
// first one's calls.
TEST_F(ComTest, CloseGoesToTheDriverOpenChose) {
  // FOSSIL: deinitialise, and again on a second close.
  kx_port_open();
  fossil.calls.clear();
  kx_port_close();
  kx_port_close();
  EXPECT_EQ(fossil.log(), (Log{"05:00", "05:00"}));
  EXPECT_EQ(kx_control.port_driver, 1);

  // Internal driver: the restore, twice alike.
  open_uart();
  // Marks where the open's events end, so that the log taken after close holds the restore alone.
  const size_t opened = bus.events.size();
  kx_port_close();
  const Log first = bus.log(opened);
  const size_t closed = bus.events.size();
  // Port 0x21 is the interrupt controller's mask. Closing sets bit 3 again for IRQ 3 (0xB0 to
  // 0xB8), so without this the second close would read another value and its log would differ.
  bus.latched[0x21] = 0xB0;  // as the first close found it
  kx_port_close();
  EXPECT_EQ(bus.log(closed), first);
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(kx_control.port_driver, 2);

  // Never opened remotely: nothing to close.
  kx_control.port_driver = 0;
  fossil.calls.clear();
  bus.events.clear();
  kx_port_close();
  EXPECT_TRUE(fossil.calls.empty());
  EXPECT_TRUE(bus.events.empty());
}

}  // namespace
