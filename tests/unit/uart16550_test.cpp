/*
 * Drives an emulated 16550 serial chip as a program would, by reading and writing its registers,
 * and checks the values read, the interrupt output and what the attached fake line was told or
 * sent. Received bytes move from the line into the chip when it is pumped, or when LSR is polled
 * with the receive interrupt off. Sent bytes leave the chip for a paced line and reach the fake
 * one at a flush or when DTR drops. Several register reads clear state, so the order of reads in a
 * test is part of what it checks.
 */
#include "host/uart16550.h"

#include <gtest/gtest.h>

#include <string>

#include "host/fake/fake_host.h"
#include "host/fake/fake_line.h"
#include "host/paced_line.h"

namespace host {
namespace {

using namespace uart;

// Offsets are shared. With DLAB set in LCR, offsets 0 and 1 are the divisor latch DLL and DLM;
// with it clear they are RBR or THR and IER. Offset 2 is IIR when read and FCR when written.
enum Reg { RBR = 0, THR = 0, DLL = 0, IER = 1, DLM = 1, IIR = 2, FCR = 2, LCR = 3, MCR = 4, LSR = 5, MSR = 6, SCR = 7 };

class UartTest : public ::testing::Test {
 public:  // table cases reach the fixture through a reference
  // The members, the chip among them, are already built when this body runs, so the chip has to
  // find its line after construction.
  UartTest() { ports.attach(0, &line); }

  uint8_t in(Reg reg) { return uart.read(0x3F8 + reg); }
  void out(Reg reg, uint8_t value) { uart.write(0x3F8 + reg, value); }
  // Does not look at LSR first: a count larger than what has arrived still returns that many
  // characters, the extra ones being whatever an empty receiver reads as.
  std::string read_bytes(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) bytes += static_cast<char>(in(RBR));
    return bytes;
  }

  fake::FakeHost host;
  fake::FakeLine line;
  fake::FakeSerialPorts ports;
  // Takes the address of ports, so it is declared after it. The chip comes last and is therefore
  // destroyed first, while the services are still installed.
  fake::ScopedServices installed{{.serial_ports = &ports}};
  Uart16550 uart{0};
};

TEST_F(UartTest, PowerOnState) {
  static const struct {
    const char* name;
    Reg reg;
    uint8_t value;
  } cases[] = {
      {"IER: no interrupts", IER, 0x00},
      {"IIR: none pending, no FIFO", IIR, 0x01},
      {"LCR", LCR, 0x00},
      {"MCR: DTR and RTS up as the BBS left them", MCR, MCR_DTR | MCR_RTS},
      {"LSR: transmitter empty", LSR, LSR_THRE | LSR_TEMT},
      {"MSR: the line's inputs, no deltas", MSR, MSR_DCD | MSR_DSR | MSR_CTS},
      {"SCR", SCR, 0x00},
  };
  for (const auto& c : cases) EXPECT_EQ(in(c.reg), c.value) << c.name;
  // Has to follow the loop above: with DLAB set, offset 1 would read DLM instead of IER.
  out(LCR, LCR_DLAB);
  EXPECT_EQ(in(DLL) | in(DLM) << 8, 12) << "divisor";
  EXPECT_TRUE(line.dtr_changes.empty()) << "reset and reads leave the line alone";
  EXPECT_TRUE(line.rates.empty());
}

TEST_F(UartTest, NothingConnectedWithoutALine) {
  // Takes away the line the fixture attached, with the chip already running.
  ports.attach(0, nullptr);
  EXPECT_EQ(in(MSR), 0x00) << "no carrier, no CTS, no DSR";
  out(THR, 'x');
  uart.pump();
  EXPECT_EQ(in(LSR), LSR_THRE | LSR_TEMT) << "the byte went nowhere";
  EXPECT_FALSE(in(LSR) & LSR_DR);
}

TEST_F(UartTest, DivisorSetsTheLineRateWhenDlabIsCleared) {
  static const struct {
    uint16_t divisor;
    // The rate is 115200 divided by the divisor with the fraction dropped: 115200 / 7 = 16457.14
    // gives 16457. Divisor 384 is 0x180, the one case that needs a nonzero DLM (0x01, with 0x80 in
    // DLL).
    uint32_t rate;
  } cases[] = {{1, 115200}, {2, 57600}, {3, 38400}, {12, 9600}, {48, 2400}, {384, 300}, {7, 16457}};
  for (const auto& c : cases) {
    // Forgets the previous case's rate, so that the size check below counts this case's report
    // alone.
    line.rates.clear();
    out(LCR, LCR_DLAB | 0x03);
    out(DLL, c.divisor & 0xFF);
    out(DLM, c.divisor >> 8);
    EXPECT_TRUE(line.rates.empty()) << c.divisor << ": not while the latch is half written";
    EXPECT_EQ(in(DLL) | in(DLM) << 8, c.divisor) << c.divisor;
    out(LCR, 0x03);
    ASSERT_EQ(line.rates.size(), 1u) << c.divisor;
    EXPECT_EQ(line.rates[0], c.rate) << c.divisor;
  }
  EXPECT_TRUE(line.written.empty()) << "latch writes are not transmitted";
  EXPECT_EQ(in(IER), 0x00) << "DLM writes did not reach IER";

  line.rates.clear();
  out(LCR, LCR_DLAB);
  out(DLL, 0);
  out(DLM, 0);
  out(LCR, 0x03);
  EXPECT_TRUE(line.rates.empty()) << "divisor 0 leaves the line's rate";
  out(LCR, LCR_DLAB);
  out(LCR, 0x03);
  EXPECT_TRUE(line.rates.empty()) << "DLAB set and cleared without a latch write";
}

// Every cause pending at once, cleared one by one in priority order by the
// access that clears each.
TEST_F(UartTest, InterruptCausesByPriorityAndWhatClearsThem) {
  out(MCR, MCR_LOOP);  // inputs now follow MCR: all fall, three deltas
  out(IER, IER_ERBFI | IER_ETBEI | IER_ELSI | IER_EDSSI);
  out(THR, 'a');       // loops back into the one-byte receiver
  out(THR, 'b');       // no room: overrun
  static const struct {
    const char* step;
    Reg reg;
    uint8_t value;  // what the read returns
  } steps[] = {
      {"line status first", IIR, IIR_RLSI},
      {"LSR read shows the overrun and clears it", LSR, LSR_OE | LSR_DR | LSR_THRE | LSR_TEMT},
      {"then received data", IIR, IIR_RDI},
      {"RBR read takes the byte", RBR, 'a'},
      {"then THR empty", IIR, IIR_THRI},
      {"IIR read cleared THR empty: modem status", IIR, IIR_MSI},
      {"MSR read shows the deltas and clears them", MSR, MSR_DCTS | MSR_DDSR | MSR_DDCD},
      {"nothing left", IIR, IIR_NO_INT},
  };
  // The rows depend on each other, as each read changes what the next one finds. The first two IIR
  // reads report other causes and leave THR empty pending; it is cleared by the read that reports
  // it.
  for (const auto& s : steps) EXPECT_EQ(in(s.reg), s.value) << s.step;
  out(THR, 'c');
  EXPECT_EQ(in(IIR), IIR_RDI) << "data again";
  in(RBR);
  EXPECT_EQ(in(IIR), IIR_THRI) << "a THR write re-arms THR empty once the byte is sent";
}

// The cause is raised by the enable bit going from 0 to 1 while THR is empty, not by the bit being
// set, and one IIR read uses it up.
TEST_F(UartTest, EnablingTheTransmitInterruptWithThrEmptyRaisesIt) {
  out(IER, IER_ETBEI);
  EXPECT_EQ(in(IIR), IIR_THRI);
  EXPECT_EQ(in(IIR), IIR_NO_INT) << "cleared by the read";
  out(IER, IER_ETBEI);
  EXPECT_EQ(in(IIR), IIR_NO_INT) << "already enabled: no new edge";
  out(IER, 0);
  out(IER, IER_ETBEI);
  EXPECT_EQ(in(IIR), IIR_THRI) << "off and on again";
}

// The top two bits of FCR choose the trigger level: 0x01 is 1 byte, 0x41 is 4, 0x81 is 8 and 0xC1
// is 14. Each level above 1 is tried one byte short, which reports the character timeout, and
// exactly full, which reports received data. The fake clock is not advanced, so the timeout has to
// show right after the pump.
TEST_F(UartTest, FifoTriggerLevelsAndCharacterTimeout) {
  static const struct {
    uint8_t fcr;
    int fed;
    uint8_t iir;
  } cases[] = {
      {0x00, 1, IIR_RDI},   // 8250 mode: no FIFO bits
      {0x01, 1, IIR_FIFO_ON | IIR_RDI},
      {0x41, 3, IIR_FIFO_ON | IIR_CTI},
      {0x41, 4, IIR_FIFO_ON | IIR_RDI},
      {0x81, 7, IIR_FIFO_ON | IIR_CTI},
      {0x81, 8, IIR_FIFO_ON | IIR_RDI},
      {0xC1, 13, IIR_FIFO_ON | IIR_CTI},
      {0xC1, 14, IIR_FIFO_ON | IIR_RDI},
      {0xC1, 16, IIR_FIFO_ON | IIR_RDI},
  };
  out(IER, IER_ERBFI);
  for (const auto& c : cases) {
    // The reset bit goes in with the trigger level, so each case starts with an empty receiver.
    out(FCR, c.fcr | FCR_RFR);
    line.feed(std::string(c.fed, 'x'));
    uart.pump();
    EXPECT_EQ(in(IIR), c.iir) << "FCR " << int(c.fcr) << " with " << c.fed << " bytes";
    EXPECT_EQ(read_bytes(c.fed), std::string(c.fed, 'x')) << "FCR " << int(c.fcr);
    EXPECT_EQ(in(IIR) & IIR_ID, IIR_NO_INT) << "FCR " << int(c.fcr) << ": RBR reads cleared it";
  }
}

TEST_F(UartTest, FifoHoldsSixteenAndTheRestFollowsInOrder) {
  out(FCR, FCR_FE | FCR_ITL);
  out(IER, IER_ERBFI);
  std::string fed;
  // The letters run on across the 16-byte refills (16, 16 and 8 bytes), so a byte lost or out of
  // place at a refill changes the string.
  for (int i = 0; i < 40; ++i) fed += static_cast<char>('A' + i % 26);
  line.feed(fed);
  uart.pump();
  EXPECT_EQ(line.reads, 1) << "one read for the batch";
  EXPECT_EQ(read_bytes(40), fed);
  EXPECT_EQ(line.reads, 1) << "the FIFO refills from the batch, not from the line";
  EXPECT_EQ(in(IIR), IIR_FIFO_ON | IIR_NO_INT);
}

TEST_F(UartTest, ReceiveFifoResetDropsWhatHasArrived) {
  out(FCR, FCR_FE);
  out(IER, IER_ERBFI);
  line.feed(std::string(40, 'x'));
  uart.pump();
  // The pump has taken all 40 bytes off the line, 16 for the FIFO and 24 waiting behind it, and
  // the reset has to drop both parts.
  out(FCR, FCR_FE | FCR_RFR);
  EXPECT_FALSE(in(LSR) & LSR_DR) << "the FIFO and the rest of the batch are gone";
  line.feed("new");
  uart.pump();
  EXPECT_EQ(read_bytes(3), "new");
}

TEST_F(UartTest, FifoSwitchedOffIsOneByteDeep) {
  out(IER, IER_ERBFI);
  line.feed("ab");
  // One pump is enough for both bytes: reading 'a' makes room for 'b' to move up.
  uart.pump();
  EXPECT_EQ(in(RBR), 'a');
  EXPECT_EQ(in(RBR), 'b');
  EXPECT_FALSE(in(LSR) & LSR_DR);
  EXPECT_EQ(in(RBR), 'b') << "an empty holding register reads its last byte";
}

TEST_F(UartTest, ReceiverTakesNothingFromTheLineUntilEnabled) {
  line.feed("keep");
  uart.pump();
  EXPECT_EQ(line.reads, 0) << "untouched chip";
  // Reading IIR neither enables the receiver nor counts as polling for data, so the next pump
  // still leaves the line alone.
  in(IIR);
  uart.pump();
  EXPECT_EQ(line.input_left(), 4u) << "receive interrupt off: bytes stay for another reader";
  EXPECT_TRUE(in(LSR) & LSR_DR) << "a polling driver that reads LSR gets them";
  EXPECT_EQ(read_bytes(1), "k");
}

// A handler reads LSR for every byte it sends; with the receive interrupt
// on, that read does not ask the line: bytes arrive at pump points.
TEST_F(UartTest, WithTheReceiveInterruptOnBytesArriveAtPumpPoints) {
  out(IER, IER_ERBFI);
  line.feed("ab");
  EXPECT_FALSE(in(LSR) & LSR_DR);
  EXPECT_EQ(line.reads, 0);
  uart.pump();
  EXPECT_TRUE(in(LSR) & LSR_DR);
  EXPECT_EQ(read_bytes(2), "ab");
}

// A byte leaves the chip at once for the port's paced line, which gathers
// it with the rest until the bus hands the batch on.
TEST_F(UartTest, TransmittedBytesGatherInThePacedLine) {
  static const struct {
    const char* when;
    void (*hand_on)(UartTest& t);
  } cases[] = {
      {"flush", [](UartTest& t) { t.uart.flush_transmit(); }},
      {"DTR down", [](UartTest& t) { t.out(MCR, MCR_RTS); }},
  };
  for (const auto& c : cases) {
    // Assigning over the object keeps its address, which ports holds, so the chip stays attached
    // while the counters and the written text start afresh.
    line = fake::FakeLine();
    const std::string text = "Hello, caller!\r\n";
    for (char ch : text) out(THR, ch);
    EXPECT_EQ(in(LSR), LSR_THRE | LSR_TEMT) << c.when << ": the chip has sent them";
    uart.pump();
    EXPECT_TRUE(line.written.empty()) << c.when << ": gathered";
    c.hand_on(*this);
    EXPECT_EQ(line.written, text) << c.when;
    EXPECT_EQ(line.writes, 1) << c.when;
    // Raises DTR again after the case that dropped it, so that each case starts with the power-on
    // outputs.
    out(MCR, MCR_DTR | MCR_RTS);
  }
}

TEST_F(UartTest, FullLineHoldsTheFifoAndTransmitResetEmptiesIt) {
  out(FCR, FCR_FE);
  line.room = 0;
  std::string sent;
  // The line takes nothing, so the paced line fills up with kHoldBytes and the last five bytes
  // have to stay in the chip's own FIFO.
  for (int i = 0; i < static_cast<int>(PacedLine::kHoldBytes) + 5; ++i) {
    sent += static_cast<char>(i % 251);
    out(THR, sent.back());
  }
  uart.pump();
  EXPECT_FALSE(in(LSR) & LSR_THRE) << "five bytes wait in the FIFO";
  // The reset reaches the chip's FIFO but not the bytes already handed to the paced line, which is
  // why the line later gets exactly the first kHoldBytes.
  out(FCR, FCR_FE | FCR_XFR);
  EXPECT_EQ(in(LSR), LSR_THRE | LSR_TEMT) << "FIFO emptied";
  line.room = SIZE_MAX;
  uart.flush_transmit();
  EXPECT_EQ(line.written, sent.substr(0, PacedLine::kHoldBytes));
}

// A string written to one address (REP OUTSB) leaves the chip and the line
// as the same bytes written one at a time: at THR with and without the
// FIFO, to a line that refuses, in loop-back, and to the divisor latch.
TEST_F(UartTest, AStringWriteActsAsThatManyWrites) {
  static const struct {
    const char* what;
    uint8_t fcr, mcr, lcr;
    size_t room;  // what the line takes
    size_t length;
  } cases[] = {
      {"FIFO", FCR_FE, MCR_DTR | MCR_RTS, 0x03, SIZE_MAX, 40},
      {"no FIFO", 0, MCR_DTR | MCR_RTS, 0x03, SIZE_MAX, 40},
      {"refusing line", FCR_FE, MCR_DTR | MCR_RTS, 0x03, 0, PacedLine::kHoldBytes + 40},
      {"refusing line, no FIFO", 0, MCR_DTR | MCR_RTS, 0x03, 0, PacedLine::kHoldBytes + 40},
      {"loop-back", FCR_FE, MCR_LOOP | MCR_RTS, 0x03, SIZE_MAX, 20},
      {"divisor latch", FCR_FE, MCR_DTR | MCR_RTS, LCR_DLAB | 0x03, SIZE_MAX, 3},
  };
  for (const auto& c : cases) {
    std::string bytes;
    // Characters from '0' to 'Z', readable in a failure message. The period of 43 does not line up
    // with the 16-byte FIFO, so a shifted block shows.
    for (size_t i = 0; i < c.length; ++i) bytes += static_cast<char>('0' + i % 43);
    // Starts from a reset chip and a fresh line, writes the bytes one way or the other, and
    // returns everything observable as one string, so that two runs can be compared whole.
    const auto run = [&](bool as_string) {
      uart.reset();
      line = fake::FakeLine();
      out(FCR, c.fcr);
      out(MCR, c.mcr);
      out(LCR, c.lcr);
      line.room = c.room;
      // With DLAB set, as in the divisor latch case, this write lands in DLM and IER stays 0. In
      // the other cases enabling raises THR empty, and the IIR read that follows uses it up, so a
      // cause seen later comes from the writes.
      out(IER, IER_ETBEI);
      in(IIR);
      if (as_string) {
        uart.write_string(0x3F8 + THR, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      } else {
        for (char ch : bytes) out(THR, ch);
      }
      std::string seen = "IIR " + std::to_string(in(IIR)) + " LSR " + std::to_string(in(LSR));
      // Reads DLL in the divisor latch case, where the last byte written stays: '2', which is 50.
      // In the other cases offset 0 is RBR, so this takes the first received byte and read_bytes
      // continues after it.
      seen += " DLL " + std::to_string(in(DLL));
      // Clears DLAB so that offsets 0 and 1 are RBR and IER again for the reads below.
      out(LCR, 0x03);
      seen += " IER " + std::to_string(in(IER));
      seen += " received " + read_bytes(17);
      line.room = SIZE_MAX;
      host.clock.advance_ms(1);  // the refused line is tried again
      // Flushes again for as long as it returns true, so that bytes still waiting after one flush
      // are in line.written before the comparison.
      while (uart.flush_transmit()) {
      }
      return seen + " sent " + line.written;
    };
    const std::string one_by_one = run(false);
    EXPECT_EQ(run(true), one_by_one) << c.what;
  }
}

TEST_F(UartTest, Out2GatesTheInterruptOutput) {
  static const struct {
    uint8_t mcr;
    bool irq;
  } cases[] = {
      {MCR_DTR | MCR_RTS, false},
      {MCR_DTR | MCR_RTS | MCR_OUT2, true},
      {MCR_OUT2, true},
      {MCR_OUT2 | MCR_LOOP, false},  // loop-back disconnects the line
  };
  for (const auto& c : cases) {
    out(MCR, c.mcr);
    // Switching the enable bit off and on gives each case a new THR empty edge, since the previous
    // case's IIR read cleared the last one.
    out(IER, 0);
    out(IER, IER_ETBEI);
    // Has to come before the IIR read, which clears the cause and drops the output with it.
    EXPECT_EQ(uart.irq(), c.irq) << "MCR " << int(c.mcr);
    EXPECT_EQ(in(IIR) & IIR_ID, IIR_THRI) << "MCR " << int(c.mcr) << ": the cause is there either way";
    EXPECT_FALSE(uart.irq()) << "MCR " << int(c.mcr) << ": cleared";
  }
}

TEST_F(UartTest, ModemStatusDeltasFollowTheLine) {
  static const struct {
    const char* name;
    bool carrier;
    bool cts;
    // The high four bits are the inputs as they are now, the low four what changed since the last
    // read. Each step is therefore judged against the one before it: "both back" shows both deltas
    // because the two earlier steps took carrier and CTS away.
    uint8_t msr;
  } steps[] = {
      {"carrier lost", false, true, MSR_DSR | MSR_CTS | MSR_DDCD},
      {"CTS falls", false, false, MSR_DSR | MSR_DCTS},
      {"both back", true, true, MSR_DCD | MSR_DSR | MSR_CTS | MSR_DDCD | MSR_DCTS},
      {"no change", true, true, MSR_DCD | MSR_DSR | MSR_CTS},
  };
  // OUT2 has to be up for irq() to follow the cause at all.
  out(MCR, MCR_OUT2);
  out(IER, IER_EDSSI);
  for (const auto& s : steps) {
    line.carrier_on = s.carrier;
    line.cts_on = s.cts;
    uart.pump();
    EXPECT_EQ(uart.irq(), (s.msr & MSR_DELTAS) != 0) << s.name;
    EXPECT_EQ(in(MSR), s.msr) << s.name;
    EXPECT_EQ(in(MSR), s.msr & 0xF0) << s.name << ": deltas cleared by the read";
    EXPECT_FALSE(uart.irq()) << s.name;
  }
}

TEST_F(UartTest, ModemControlDrivesTheLine) {
  static const struct {
    uint8_t mcr;
    bool dtr;
    bool rts;
  } cases[] = {{0x00, false, false}, {MCR_DTR, true, false}, {MCR_RTS | MCR_OUT2, false, true}, {0x0B, true, true}};
  for (const auto& c : cases) {
    out(MCR, c.mcr);
    EXPECT_EQ(line.dtr, c.dtr) << "MCR " << int(c.mcr);
    EXPECT_EQ(line.rts, c.rts) << "MCR " << int(c.mcr);
    EXPECT_EQ(in(MCR), c.mcr);
  }
  // DTR is up at power-on, so each of the four writes flips it: down, up, down, up.
  EXPECT_EQ(line.dtr_changes, (std::vector<bool>{false, true, false, true})) << "changes only";
}

TEST_F(UartTest, LowRtsHoldsTheCallersBytesInTheLine) {
  // RTS is left out here. Even with the receive interrupt on, a pump then takes nothing, and the
  // bytes wait in the line until RTS is raised and the chip is pumped again.
  out(MCR, MCR_DTR | MCR_OUT2);
  out(IER, IER_ERBFI);
  line.feed("wait");
  uart.pump();
  EXPECT_FALSE(in(LSR) & LSR_DR);
  EXPECT_EQ(line.input_left(), 4u);
  out(MCR, MCR_DTR | MCR_RTS | MCR_OUT2);
  uart.pump();
  EXPECT_EQ(read_bytes(4), "wait");
}

TEST_F(UartTest, SentBytesReachTheLineBeforeDtrDrops) {
  for (char c : std::string("bye")) out(THR, c);
  // No flush or pump comes first: the MCR write itself has to hand on the gathered bytes before it
  // lowers DTR.
  out(MCR, 0);
  EXPECT_EQ(line.written, "bye");
  EXPECT_FALSE(line.dtr);
}

TEST_F(UartTest, LoopBack) {
  static const struct {
    uint8_t mcr;
    uint8_t inputs;
  } wiring[] = {{MCR_LOOP | MCR_RTS, MSR_CTS},
                {MCR_LOOP | MCR_DTR, MSR_DSR},
                {MCR_LOOP | MCR_OUT1, MSR_RI},
                {MCR_LOOP | MCR_OUT2, MSR_DCD}};
  for (const auto& w : wiring) {
    out(MCR, w.mcr);
    // The mask drops the delta bits, which changing the wiring sets as a side effect.
    EXPECT_EQ(in(MSR) & 0xF0, w.inputs) << "MCR " << int(w.mcr);
  }
  EXPECT_TRUE(line.dtr_changes.empty()) << "loop-back does not hang the caller up";

  // The four looped bytes are written before any is read. Without the FIFO the second would
  // already overrun the one-byte receiver.
  out(FCR, FCR_FE);
  line.feed("from caller");
  for (char c : std::string("echo")) out(THR, c);
  uart.pump();
  EXPECT_EQ(read_bytes(4), "echo");
  EXPECT_TRUE(line.written.empty()) << "nothing reaches the line";
  EXPECT_EQ(line.input_left(), 11u) << "and nothing is taken from it";

  out(MCR, MCR_DTR | MCR_RTS);
  out(THR, '!');
  uart.flush_transmit();
  EXPECT_EQ(line.written, "!");
  EXPECT_EQ(in(MSR) & 0xF0, MSR_DCD | MSR_DSR | MSR_CTS) << "the line's inputs again";
}

TEST_F(UartTest, OnlyTheLowThreeAddressBitsCount) {
  // 0x2FF, 0x3FF and 0x0007 all end in binary 111, which is offset 7, the scratch register. The
  // low three bits of 0x3F8 are zero, so adding a Reg to it selects that register.
  uart.write(0x2FF, 0x5A);
  EXPECT_EQ(uart.read(0x3FF), 0x5A);
  EXPECT_EQ(uart.read(0x0007), 0x5A);
}

}  // namespace
}  // namespace host
