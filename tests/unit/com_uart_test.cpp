// The port operations over the internal driver, with the test playing the
// UART through the recording bus: the interrupt handler's causes, RTS/CTS
// flow control, the rings and the waits around them.
#include <string>
#include <vector>

#include "com_test_fixture.h"

namespace {

using Log = std::vector<std::string>;
using kestrix::uart;

constexpr uint16_t kData = 0x2F8, kIer = 0x2F9, kIir = 0x2FA, kMcr = 0x2FC, kMsr = 0x2FE;
constexpr uint8_t kVector = 0x0B;  // IRQ 3

class ComUart : public com_test::ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    open_uart();
    ASSERT_EQ(kx_control.port_driver, 2);
    bus.events.clear();
    trace.clear();
  }

  // The UART reports `causes` (IIR values) one after the other in one
  // interrupt, then nothing pending.
  void interrupt(std::initializer_list<uint8_t> causes) {
    bus.scripted[kIir].assign(causes.begin(), causes.end());
    bus.interrupt(kVector);
  }
  void receive(uint8_t byte) {
    bus.scripted[kData].push_back(byte);
    interrupt({0xC4});
  }
  std::vector<uint8_t> ring_bytes() const {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < uart.rx_count; ++i) bytes.push_back(uart.rx_ring[(uart.rx_tail + i) % uart.rx_size]);
    return bytes;
  }
};

TEST_F(ComUart, Queries) {
  static const struct {
    uint8_t msr;
    uint16_t carrier;
  } cases[] = {{0xB0, 0x80}, {0x30, 0}, {0xFF, 0x80}, {0x00, 0}};
  for (const auto& c : cases) {
    bus.fixed[kMsr] = c.msr;
    EXPECT_EQ(kx_port_carrier(), c.carrier) << std::hex << int(c.msr);
  }
  receive('a');
  receive('b');
  kx_port_send_byte('x');
  EXPECT_EQ(kx_port_input_waiting(), 2);  // exact counts, not just truth values
  EXPECT_EQ(kx_port_output_pending(), 1);
}

TEST_F(ComUart, DtrChangesWithInterruptsDisabled) {
  kx_port_set_dtr(0);
  kx_port_set_dtr(1);
  EXPECT_EQ(bus.log(), (Log{"cli", "in 2FC=0B", "out 2FC=0A", "sti", "cli", "in 2FC=0A",
                            "out 2FC=0B", "sti"}));
}

TEST_F(ComUart, ReceivedBytesInOrderAndOverflowDropped) {
  for (int i = 0; i < 258; ++i) receive(static_cast<uint8_t>(i));
  EXPECT_EQ(uart.rx_count, 256) << "a full ring drops what comes";
  int data_reads = 0;
  for (const auto& e : bus.events) data_reads += e.kind == host::fake::BusEvent::In && e.port == kData;
  EXPECT_EQ(data_reads, 258) << "lost bytes are still read from the UART";
  for (int i = 0; i < 256; ++i) EXPECT_EQ(kx_port_read_byte(), i) << "byte " << i;
  EXPECT_EQ(uart.rx_count, 0);
}

TEST_F(ComUart, LineStatusIsAcknowledgedOnly) {
  interrupt({0xC6, 0xC4});
  EXPECT_EQ(bus.log(), (Log{"int 0B", "in 2FA=C6", "in 2FD=60", "in 2FA=C4", "in 2F8=00",
                            "in 2FA=C1", "out 20=20"}));
  EXPECT_EQ(ring_bytes(), std::vector<uint8_t>{0x00});
}

// RTS goes off when a byte arrives with 192 of 256 held (before the byte is
// stored) and on again when a take leaves 64 or fewer.
TEST_F(ComUart, RtsAtTheHighAndLowMarks) {
  for (int i = 0; i < 192; ++i) receive('r');
  EXPECT_TRUE(bus.writes_to(kMcr).empty()) << "192 held: RTS still on";
  receive('r');
  EXPECT_EQ(bus.writes_to(kMcr), std::vector<uint8_t>{0x09}) << "the 193rd byte: RTS off";
  EXPECT_EQ(uart.rx_count, 193) << "and the byte is still stored";
  receive('r');
  EXPECT_EQ(bus.writes_to(kMcr), (std::vector<uint8_t>{0x09, 0x09}));

  bus.events.clear();
  while (uart.rx_count > 65) kx_port_read_byte();
  EXPECT_TRUE(bus.writes_to(kMcr).empty()) << "65 left: RTS still off";
  kx_port_read_byte();
  EXPECT_EQ(bus.writes_to(kMcr), std::vector<uint8_t>{0x0B}) << "64 left: RTS on";
}

// RTS lowered at the high mark comes back when a flush empties the ring;
// no take could raise it any more.
TEST_F(ComUart, FlushInputRaisesRts) {
  for (int i = 0; i < 200; ++i) receive('r');
  bus.events.clear();
  kx_port_flush_input();
  EXPECT_EQ(bus.log(), (Log{"cli", "out 2FA=43", "sti", "cli", "in 2FC=09", "out 2FC=0B", "sti"}));
  EXPECT_EQ(uart.rx_count, 0);
  EXPECT_EQ(uart.rx_head, 0);
  EXPECT_EQ(uart.rx_tail, 0);
}

TEST_F(ComUart, FlushOutputEmptiesTheRingAndFifo) {
  kx_port_send_byte('a');
  bus.events.clear();
  kx_port_flush_output();
  EXPECT_EQ(bus.log(), (Log{"cli", "out 2FA=45", "sti"}));
  EXPECT_EQ(kx_port_output_pending(), 0);
}

TEST_F(ComUart, TransmitInterruptGoesOffWhenTheRingIsEmpty) {
  kx_port_send_byte('a');
  kx_port_send_byte('b');
  kx_port_send_byte('c');
  EXPECT_EQ(bus.writes_to(kIer), (std::vector<uint8_t>{0x0B, 0x0B, 0x0B}));
  interrupt({0xC2, 0xC2});
  EXPECT_EQ(bus.writes_to(kData), (std::vector<uint8_t>{'a', 'b', 'c'})) << "a FIFO takes all three at once";
  EXPECT_EQ(bus.writes_to(kIer).back(), 0x09) << "nothing left: transmit interrupt off";
  EXPECT_EQ(uart.tx_count, 0);
}

// THR empty with a working FIFO frees sixteen bytes, so a pass writes that
// many, also across the ring's end; without one (switched off, or the first
// 16550, whose IIR shows one FIFO bit) one byte.
TEST_F(ComUart, TransmitPassWritesAFifoFull) {
  static const struct {
    uint8_t fifo_disabled;
    uint8_t iir;  // as the chip reads after the FIFO is enabled
    uint16_t tail;
    size_t per_pass;
  } cases[] = {{0, 0xC1, 0, 16}, {0, 0xC1, 1016, 16}, {1, 0xC1, 0, 1}, {0, 0x81, 0, 1}, {0, 0x01, 0, 1}};
  const std::string block = "abcdefghijklmnopqrstuvwxyz";
  for (const auto& c : cases) {
    kx_port_close();
    kx_control.fifo_disabled = c.fifo_disabled;
    bus.fixed[kIir] = c.iir;
    uart.fifo_present = 0;
    open_uart();
    uart.tx_head = uart.tx_tail = c.tail;
    kx_port_send_block(reinterpret_cast<const uint8_t*>(block.data()), static_cast<int16_t>(block.size()));
    bus.events.clear();
    interrupt({0xC2});
    const std::vector<uint8_t> sent = bus.writes_to(kData);
    EXPECT_EQ(std::string(sent.begin(), sent.end()), block.substr(0, c.per_pass))
        << int(c.fifo_disabled) << " " << std::hex << int(c.iir) << std::dec << " " << c.tail;
    EXPECT_EQ(uart.tx_count, static_cast<int16_t>(block.size() - c.per_pass));
    EXPECT_EQ(uart.tx_tail, (c.tail + c.per_pass) % uart.tx_size);
  }
  kx_control.fifo_disabled = 0;
  bus.fixed[kIir] = 0xC1;
}

TEST_F(ComUart, TransmitterNotEmptyWaits) {
  kx_port_send_byte('a');
  bus.scripted[0x2FD] = {0x00};  // LSR: holding register still full
  interrupt({0xC2});
  EXPECT_TRUE(bus.writes_to(kData).empty());
  EXPECT_EQ(uart.tx_count, 1);
}

TEST_F(ComUart, CtsHoldsAndRestartsTransmission) {
  kx_port_close();
  bus.fixed[kMsr] = 0xA0;  // CTS low at set-up
  open_uart();
  ASSERT_EQ(uart.cts_held, 1);
  bus.events.clear();

  kx_port_send_byte('h');
  kx_port_send_byte('i');
  interrupt({0xC2});
  EXPECT_TRUE(bus.writes_to(kData).empty()) << "held: nothing sent";
  EXPECT_EQ(bus.writes_to(kIer).back(), 0x09) << "held: transmit interrupt off";

  bus.scripted[kMsr] = {0xB1};  // CTS rose
  interrupt({0xC0});
  EXPECT_EQ(uart.cts_held, 0);
  EXPECT_EQ(bus.writes_to(kIer).back(), 0x0B) << "bytes wait: transmit interrupt on";

  interrupt({0xC2, 0xC2, 0xC2});
  EXPECT_EQ(bus.writes_to(kData), (std::vector<uint8_t>{'h', 'i'}));

  bus.scripted[kMsr] = {0xA1};  // CTS fell
  interrupt({0xC0});
  EXPECT_EQ(uart.cts_held, 1);
  bus.scripted[kMsr] = {0xA0};  // a modem-status report without a CTS change
  interrupt({0xC0});
  EXPECT_EQ(uart.cts_held, 1);
}

TEST_F(ComUart, BlockCopyWrapsAroundTheRingEnd) {
  static const struct {
    uint16_t start;  // head and tail before the block
    uint16_t head_after;
  } cases[] = {{1020, 6}, {1014, 0}, {0, 10}};
  const std::string block = "0123456789";
  for (const auto& c : cases) {
    kx_port_flush_output();
    uart.tx_head = uart.tx_tail = c.start;
    bus.latched[kIer] = 0x09;
    bus.events.clear();
    kx_port_send_block(reinterpret_cast<const uint8_t*>(block.data()), 10);
    EXPECT_EQ(uart.tx_head, c.head_after) << c.start;
    EXPECT_EQ(uart.tx_count, 10) << c.start;
    std::string queued;
    for (int i = 0; i < 10; ++i) queued += static_cast<char>(uart.tx_ring[(c.start + i) % 1024]);
    EXPECT_EQ(queued, block) << c.start;
    EXPECT_EQ(bus.log(), (Log{"cli", "in 2F9=09", "out 2F9=0B", "sti"})) << c.start;
    EXPECT_TRUE(trace.empty()) << c.start << ": one pass, no waiting";
  }
}

// A block longer than the ring goes out in passes; the hardware drains the
// ring during each kernel step.
TEST_F(ComUart, LongBlockGoesOutInPasses) {
  std::string block(3000, '\0');
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>('a' + i % 26);
  bus.readers[kIir] = [] { return uint8_t(uart.tx_count > 0 ? 0xC2 : 0xC1); };
  com_test::step_record.on_step = [this] { bus.interrupt(kVector); };
  kx_port_send_block(reinterpret_cast<const uint8_t*>(block.data()), 3000);
  EXPECT_EQ(trace, (Log{"poll", "yield", "poll", "yield"}));
  bus.interrupt(kVector);
  const std::vector<uint8_t> sent = bus.writes_to(kData);
  EXPECT_EQ(std::string(sent.begin(), sent.end()), block);
}

// A pass with no room at all still switches the transmit interrupt on, so
// a ring filled behind the handler's back keeps draining.
TEST_F(ComUart, PassWithNoRoomStillEnablesTransmit) {
  uart.tx_count = static_cast<int16_t>(uart.tx_size);
  bus.latched[kIer] = 0x09;
  EXPECT_EQ(kestrix::uart_put_block(reinterpret_cast<const uint8_t*>("x"), 1), 0);
  EXPECT_EQ(bus.writes_to(kIer), std::vector<uint8_t>{0x0B});
}

// A single byte waits for room with kernel steps and no time-slice release;
// the hardware gets its turn between looks.
TEST_F(ComUart, SendByteWaitsForRoom) {
  uart.tx_count = static_cast<int16_t>(uart.tx_size);
  int turns = 0;
  bus.on_service = [&] {
    trace.emplace_back("service");
    if (++turns == 2) interrupt({0xC2});
  };
  kx_port_send_byte('!');
  EXPECT_EQ(trace, (Log{"poll", "service", "poll", "service"}));
  EXPECT_EQ(uart.tx_count, uart.tx_size - kestrix::kTransmitFifoDepth + 1) << "a FIFO-full went, the byte came";
}

TEST_F(ComUart, ReadWaitsForAByte) {
  int turns = 0;
  bus.on_service = [&] {
    trace.emplace_back("service");
    if (++turns == 3) receive('Q');
  };
  EXPECT_EQ(kx_port_read_byte(), 'Q');
  EXPECT_EQ(trace, (Log{"poll", "service", "poll", "service", "poll", "service"}));
}

}  // namespace
