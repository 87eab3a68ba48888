/*
 * Drives the emulated PC bus the way a serial driver would: port accesses reach the UART and
 * interrupt controller registers, and a request that passes both runs the handler installed in the
 * vector table. The fixture attaches a fake line to COM1 and installs the bus as a service, so the
 * handler, a plain function, reaches that same bus through bus(). Bytes fed to the line arrive in
 * g_log.received, and g_log.to_send leaves through transmit interrupts into line.written. Delivery
 * happens inside a port access, service() or enable(), so a test chooses the moment by its own
 * calls.
 */
#include "host/pc_bus.h"

#include <gtest/gtest.h>

#include <string>

#include "host/fake/fake_host.h"
#include "host/fake/fake_line.h"
#include "host/paced_line.h"

namespace host {
namespace {

// Registers are offsets from this base: 0 data, 1 interrupt enable, 2 interrupt identification, 4
// modem control, 5 line status, 6 modem status, 7 scratch.
constexpr uint16_t kCom1 = 0x3F8;
constexpr uint8_t kCom1Vector = 0x0C;  // IRQ 4

// What the handler saw; a handler is a plain function, so this is global.
struct HandlerLog {
  int calls = 0;
  bool ran_with_interrupts_enabled = false;
  bool send_eoi = true;
  std::string received;
  std::string to_send;
  // Index of the next byte of to_send; it carries on across interrupts.
  size_t sent = 0;
} g_log;

// A driver's handler: serve every cause until IIR says none, then EOI.
void com1_handler() {
  Bus& io = bus();
  ++g_log.calls;
  if (io.interrupts_enabled()) g_log.ran_with_interrupts_enabled = true;
  for (;;) {
    const uint8_t iir = io.inp(kCom1 + 2);
    // Bit 0 of IIR is set when no cause is pending.
    if (iir & 0x01) break;
    // Bits 1 and 2 name the cause, and each arm makes the access that clears it: modem status, THR
    // empty, received data, line status. Without that access the loop would meet the same cause
    // again.
    switch (iir & 0x06) {
      case 0x00: io.inp(kCom1 + 6); break;
      case 0x02:
        if (g_log.sent < g_log.to_send.size()) {
          io.outp(kCom1, static_cast<uint8_t>(g_log.to_send[g_log.sent++]));
        } else {
          // With nothing left to send, THR empty is switched off in IER so that an idle
          // transmitter stops interrupting.
          io.outp(kCom1 + 1, io.inp(kCom1 + 1) & ~0x02);
        }
        break;
      case 0x04: g_log.received += static_cast<char>(io.inp(kCom1)); break;
      case 0x06: io.inp(kCom1 + 5); break;
    }
  }
  if (g_log.send_eoi) io.outp(0x20, 0x20);
}

class BusTest : public ::testing::Test {
 protected:
  BusTest() {
    // The log is global and would otherwise carry calls and text over from the previous test.
    g_log = HandlerLog{};
    ports.attach(0, &line);
  }

  // The internal driver's set-up, reduced to what the bus needs.
  void set_up_com1(uint8_t ier) {
    // The handler goes in before any interrupt source is opened, and the controller is unmasked
    // last, because that final port write can already deliver a waiting request.
    bus.set_vector(kCom1Vector, com1_handler);
    bus.outp(kCom1 + 4, 0x0B);  // DTR, RTS, OUT2
    bus.outp(kCom1 + 1, ier);
    bus.outp(0x21, bus.inp(0x21) & ~0x10);
  }

  fake::FakeHost host;
  fake::FakeLine line;
  fake::FakeSerialPorts ports;
  PcBus bus;
  // Declared last because it takes the addresses of ports and bus; being destroyed first, it goes
  // before they do.
  fake::ScopedServices installed{{.serial_ports = &ports, .bus = &bus}};
};

TEST_F(BusTest, HandlerRunsWhenInterruptsAreEnabled) {
  set_up_com1(0x01);
  bus.disable();
  line.feed("abc");
  bus.service();
  // Reading the scratch register gives the bus a chance to deliver without changing any UART
  // state.
  bus.inp(kCom1 + 7);
  EXPECT_EQ(g_log.calls, 0) << "not while disabled";
  bus.enable();
  EXPECT_EQ(g_log.calls, 1);
  EXPECT_EQ(g_log.received, "abc") << "one interrupt serves every byte";
  EXPECT_FALSE(g_log.ran_with_interrupts_enabled);
  EXPECT_TRUE(bus.interrupts_enabled()) << "restored on return";
}

TEST_F(BusTest, DeliveredAtPortAccessesAndInService) {
  set_up_com1(0x01);
  line.feed("x");
  bus.inp(kCom1 + 7);
  EXPECT_EQ(g_log.received, "x") << "port access";
  line.feed("y");
  bus.service();
  EXPECT_EQ(g_log.received, "xy") << "service";
}

TEST_F(BusTest, HandlerThatForgetsEoiGetsNoMoreInterrupts) {
  set_up_com1(0x01);
  g_log.send_eoi = false;
  line.feed("a");
  bus.service();
  line.feed("b");
  bus.service();
  bus.service();
  EXPECT_EQ(g_log.calls, 1);
  EXPECT_EQ(g_log.received, "a");
  bus.outp(0x20, 0x20);
  EXPECT_EQ(g_log.calls, 2) << "the waiting request comes with the EOI";
  EXPECT_EQ(g_log.received, "ab");
}

// The first case blocks the request at the controller, the second at the UART, whose OUT2 gates
// its interrupt output. Both are undone after each case, and the held byte must then cause exactly
// one call.
TEST_F(BusTest, NoDeliveryWhileMaskedOrWithoutOut2) {
  static const struct {
    const char* name;
    uint8_t mcr;
    bool mask;
  } cases[] = {{"line masked", 0x0B, true}, {"OUT2 off", 0x03, false}};
  for (const auto& c : cases) {
    set_up_com1(0x01);
    bus.outp(kCom1 + 4, c.mcr);
    if (c.mask) bus.outp(0x21, bus.inp(0x21) | 0x10);
    const int calls = g_log.calls;
    line.feed("z");
    bus.service();
    EXPECT_EQ(g_log.calls, calls) << c.name;
    bus.outp(kCom1 + 4, 0x0B);
    bus.outp(0x21, bus.inp(0x21) & ~0x10);
    EXPECT_EQ(g_log.calls, calls + 1) << c.name << ": delivered once allowed";
  }
  EXPECT_EQ(g_log.received, "zz");
}

// COM1 and COM3 share IRQ 4: the request stands while either drives it.
TEST_F(BusTest, UartsOnOneIrqLineShareIt) {
  constexpr uint16_t kCom3 = 0x3E8;
  bus.disable();  // requests are looked at, not delivered
  const auto irq4_requested = [&] { return (bus.pics().master().irr() & 0x10) != 0; };
  for (const uint16_t base : {kCom1, kCom3}) bus.outp(base + 4, 0x0B);  // OUT2 on
  // The transmitter is already empty, so enabling this interrupt raises the request at once,
  // without a byte having been sent.
  bus.outp(kCom1 + 1, 0x02);  // THR empty: COM1 raises its output
  EXPECT_TRUE(irq4_requested());
  bus.outp(kCom3 + 1, 0x02);
  bus.outp(kCom1 + 1, 0x00);
  EXPECT_TRUE(irq4_requested()) << "COM3 still drives it";
  bus.outp(kCom3 + 1, 0x00);
  EXPECT_FALSE(irq4_requested()) << "neither does";
  bus.enable();
}

TEST_F(BusTest, TransmitInterruptsMoveABlockInFewWrites) {
  for (int i = 0; i < 3000; ++i) g_log.to_send += static_cast<char>('0' + i % 10);
  set_up_com1(0x03);
  // Ten rounds bound the loop, so a stalled transmitter fails the comparison below instead of
  // hanging the test.
  for (int i = 0; i < 10 && line.written.size() < g_log.to_send.size(); ++i) bus.service();
  bus.flush_output();
  EXPECT_EQ(line.written, g_log.to_send);
  EXPECT_LE(line.writes, 6) << "batched, not a write per byte";
  EXPECT_EQ(bus.inp(kCom1 + 1) & 0x02, 0) << "the handler switched THR empty off when done";
}

// The paced line sends full batches as they fill; the rest waits for
// flush_output() (before a public operation returns, before the idle wait
// sleeps), however much time passes.
TEST_F(BusTest, PumpPointsSendFullBatchesAndFlushSendsTheRest) {
  const int batch = static_cast<int>(PacedLine::kSendMark);
  // Two full batches and 100 bytes over: the batches leave by themselves, and the 100 stay held
  // until the flush.
  for (int i = 0; i < 2 * batch + 100; ++i) g_log.to_send += static_cast<char>('a' + i % 26);
  set_up_com1(0x03);  // the unmasking access delivers: the handler sends all
  EXPECT_EQ(line.written, g_log.to_send.substr(0, 2 * batch));
  EXPECT_EQ(line.writes, 2) << "two full batches";
  host.clock.advance_ms(50);
  bus.inp(kCom1 + 5);
  bus.service();
  EXPECT_EQ(line.writes, 2) << "the rest is gathered";
  bus.flush_output();
  EXPECT_EQ(line.written, g_log.to_send);
  EXPECT_EQ(line.writes, 3) << "the rest in one write";
}

TEST_F(BusTest, VectorWithoutHandlerGetsEoiOnly) {
  bus.outp(kCom1 + 4, 0x0B);
  bus.outp(kCom1 + 1, 0x01);
  bus.outp(0x21, bus.inp(0x21) & ~0x10);
  line.feed("a");
  bus.service();
  EXPECT_EQ(bus.pics().master().isr(), 0) << "ended like a BIOS default handler";
  bus.set_vector(kCom1Vector, com1_handler);
  // This read also empties the receiver, which lets the request drop, so that "b" raises a new one
  // and the handler logs "b" alone.
  EXPECT_EQ(bus.inp(kCom1), 'a') << "the unserved byte is still there";
  line.feed("b");
  bus.service();
  EXPECT_EQ(g_log.received, "b");
}

TEST_F(BusTest, UntouchedUartLeavesItsLineAlone) {
  line.feed("for the FOSSIL");
  bus.service();
  bus.enable();
  EXPECT_EQ(line.reads, 0);
  EXPECT_EQ(line.input_left(), 14u);
}

TEST_F(BusTest, VectorTable) {
  static const uint8_t vectors[] = {0x00, 0x0B, 0x0C, 0x72, 0xFF};
  for (const uint8_t v : vectors) EXPECT_EQ(bus.get_vector(v), nullptr) << int(v) << ": empty at start";
  for (const uint8_t v : vectors) {
    bus.set_vector(v, com1_handler);
    EXPECT_EQ(bus.get_vector(v), &com1_handler) << int(v);
    bus.set_vector(v, nullptr);
    EXPECT_EQ(bus.get_vector(v), nullptr) << int(v);
  }
}

// An address is reported when the port has an open line or its variable is set. The table ends at
// COM4, so COM5 gives 0 although it has both.
TEST_F(BusTest, BiosComAddressTable) {
  static const struct {
    const char* name;
    int port;
    bool line_open;
    const char* mapped;  // KESTRIX_COM<n> variable set, or null
    uint16_t address;
  } cases[] = {
      {"COM1 open", 0, true, nullptr, 0x3F8},
      {"COM2 mapped", 1, false, "KESTRIX_COM2", 0x2F8},
      {"COM3 neither", 2, false, nullptr, 0},
      {"COM4 open", 3, true, nullptr, 0x2E8},
      {"COM5 is not in the BIOS table", 4, true, "KESTRIX_COM5", 0},
      {"port -1", -1, false, nullptr, 0},
  };
  for (const auto& c : cases) {
    host.process.env.clear();
    if (c.mapped) host.process.env[c.mapped] = "stdio";
    fake::FakeSerialPorts these;
    fake::FakeLine other;
    if (c.line_open) these.attach(c.port, &other);
    fake::ScopedServices with{{.serial_ports = &these}};
    EXPECT_EQ(bus.bios_com_address(c.port), c.address) << c.name;
  }
}

TEST_F(BusTest, PortsDecodeToTheirDevices) {
  static const struct {
    uint16_t port;
    uint8_t value;
  } scratch[] = {{0x3FF, 1}, {0x2FF, 2}, {0x3EF, 3}, {0x2EF, 4}, {0x4227, 5}, {0x422F, 6}, {0x5227, 7}, {0x522F, 8}};
  // The ports are the scratch registers, base + 7, of eight UARTs. They are written before the
  // first is read back, so two ports decoding to one device would show the later value.
  for (const auto& s : scratch) bus.outp(s.port, s.value);
  for (const auto& s : scratch) EXPECT_EQ(bus.inp(s.port), s.value) << std::hex << s.port;
  bus.outp(0x21, 0x5A);
  bus.outp(0xA1, 0xA5);
  EXPECT_EQ(bus.inp(0x21), 0x5A);
  EXPECT_EQ(bus.inp(0xA1), 0xA5);
  EXPECT_EQ(bus.inp(0x378), 0xFF) << "nothing there";
  bus.outp(0x378, 0);  // ignored
}

}  // namespace
}  // namespace host
