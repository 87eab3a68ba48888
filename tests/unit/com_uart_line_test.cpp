// The internal driver on the PC bus model: the 16550 and 8259 models carry
// the caller's bytes between a fake line and the port operations, with the
// driver's handler taking real device interrupts.
#include <string>

#include "com_test_fixture.h"
#include "host/fake/fake_line.h"
#include "host/pc_bus.h"

namespace {

using kestrix::uart;

class ComUartLine : public com_test::ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    line_ports.attach(1, &line);
    host::Services mine;
    mine.serial_ports = &line_ports;
    mine.bus = &pc_bus;
    host::install(mine);  // the base fixture puts everything back
    kx_control.fossil_disabled = 1;
    kx_control.port_number = 1;
    kx_control.baud = 38400;
  }

  std::string read_bytes(size_t count) {
    std::string bytes;
    while (bytes.size() < count) bytes += static_cast<char>(kx_port_read_byte());
    return bytes;
  }
  void drain() {
    for (int turn = 0; turn < 100 && kx_port_output_pending() != 0; ++turn) pc_bus.service();
  }

  host::fake::FakeLine line{"/dev/ttyS1"};
  host::fake::FakeSerialPorts line_ports;
  host::PcBus pc_bus;
};

TEST_F(ComUartLine, BytesBothWays) {
  kx_port_open();
  ASSERT_EQ(kx_control.port_driver, 2);
  EXPECT_EQ(kx_control.port_address, 0x2F8) << "from the BIOS table, since the port has a line";
  EXPECT_EQ(line.rates, std::vector<uint32_t>{38400});

  line.feed("hello, door");
  EXPECT_EQ(read_bytes(11), "hello, door");

  const std::string reply = "hello, caller\r\n";
  kx_port_send_block(reinterpret_cast<const uint8_t*>(reply.data()),
                     static_cast<int16_t>(reply.size()));
  kx_port_send_byte('!');
  drain();
  EXPECT_EQ(line.written, reply + "!");
  EXPECT_LT(line.writes, 17) << "bytes reach the line in batches";
  kx_port_close();
}

// A door that finds its ring empty takes its output as gone: nothing the
// UART model batches may still be held then.
TEST_F(ComUartLine, NothingPendingMeansTheLineHasIt) {
  kx_port_open();
  const std::string lines[] = {"first line\r\n", "second line\r\n", "third\r\n"};
  std::string all;
  for (const std::string& text : lines) {
    kx_port_send_block(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int16_t>(text.size()));
    all += text;
  }
  EXPECT_EQ(kx_port_output_pending(), 0);
  EXPECT_EQ(line.written, all);
  EXPECT_LE(line.writes, 3) << "no more than a write per block";
  kx_port_close();
}

TEST_F(ComUartLine, CarrierAndDtrAreTheLinesWires) {
  kx_port_open();
  EXPECT_EQ(kx_port_carrier(), 0x80);
  line.carrier_on = false;
  EXPECT_EQ(kx_port_carrier(), 0);
  kx_port_set_dtr(0);
  EXPECT_FALSE(line.dtr);
  kx_port_set_dtr(1);
  EXPECT_TRUE(line.dtr);
  kx_port_close();
}

TEST_F(ComUartLine, RtsFollowsTheReceiveRing) {
  kx_port_open();
  line.feed(std::string(250, 'x'));
  for (int turn = 0; turn < 50 && uart.rx_count < 250; ++turn) pc_bus.service();
  EXPECT_EQ(uart.rx_count, 250);
  EXPECT_FALSE(line.rts) << "past the high mark";
  read_bytes(185);
  EXPECT_FALSE(line.rts) << "65 held";
  read_bytes(1);
  EXPECT_TRUE(line.rts) << "64 held";
  kx_port_close();
}

TEST_F(ComUartLine, CtsHoldsOutput) {
  line.cts_on = false;
  kx_port_open();
  EXPECT_EQ(uart.cts_held, 1);
  kx_port_send_block(reinterpret_cast<const uint8_t*>("abc"), 3);
  for (int turn = 0; turn < 5; ++turn) pc_bus.service();
  EXPECT_EQ(line.written, "");
  line.cts_on = true;
  drain();
  EXPECT_EQ(line.written, "abc");
  kx_port_close();
}

// A program run closes and reopens the port: the vector and the mask go
// back in between, and the line carries on afterwards.
TEST_F(ComUartLine, CloseGivesTheHardwareBackAndReopenCarriesOn) {
  const uint8_t mask_before = pc_bus.inp(0x21);
  kx_port_open();
  EXPECT_EQ(pc_bus.get_vector(0x0B), &kestrix::uart_interrupt_handler);
  EXPECT_EQ(pc_bus.inp(0x21) & 0x08, 0);
  kx_port_close();
  EXPECT_EQ(pc_bus.get_vector(0x0B), nullptr);
  EXPECT_EQ(pc_bus.inp(0x21), mask_before);

  kx_port_open();
  line.feed("again");
  EXPECT_EQ(read_bytes(5), "again");
  kx_port_close();
}

}  // namespace
