/*
 * Drives the FOSSIL service through register calls and compares the registers it hands back and
 * the traffic that a fake line records. Output goes from the service's buffer into the port's
 * paced line and from there to the fake line; input is fed to the fake line and fetched with
 * function 02h. The tests share a fixture and step its clock by hand where a status has to take a
 * new look at the line. Function 04h has to come before bytes can move, and restart() has to come
 * before 04h, because it replaces the service.
 */
#include "host/fossil_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/fake/fake_host.h"
#include "host/fake/fake_line.h"
#include "host/paced_line.h"

namespace host {
namespace {

// An idle wait that runs a test's step on each wait: the caller typing
// while the door waits.
class ScriptedIdle : public Idle {
 public:
  // Returns at once and lets no time pass. The count goes up before the step runs, so the first
  // wait passes 1.
  void wait(int) override {
    ++waits;
    // Calling an empty std::function would throw, and tests that expect no wait leave it unset.
    if (on_wait) on_wait(waits);
  }
  // Nothing is polled here, so there are no sources to keep.
  void add_source(int, short) override {}
  void remove_source(int) override {}
  int waits = 0;
  std::function<void(int)> on_wait;
};

class FossilTest : public ::testing::Test {
 public:  // the status table's steps reach in
  // Only port 0 gets a line; port 1 stays without one for the initialise test.
  FossilTest() { ports.attach(0, &line); }

  FossilRegisters call(uint8_t function, uint8_t al = 0, uint16_t port = 0) {
    FossilRegisters r;
    // Function in AH, parameter in AL: 0x0B with 'a' gives 0x0B61.
    r.ax = static_cast<uint16_t>(function << 8 | al);
    r.dx = port;
    fossil.call(r);
    return r;
  }
  uint16_t write_block(const std::string& bytes, uint16_t port = 0) {
    FossilRegisters r;
    r.ax = 0x1900;
    r.dx = port;
    // The count travels in 16 bits, so a block has to stay below 65536 bytes. AX comes back as the
    // number of bytes taken, which may be fewer than offered.
    r.cx = static_cast<uint16_t>(bytes.size());
    r.es_di = reinterpret_cast<const uint8_t*>(bytes.data());
    fossil.call(r);
    return r.ax;
  }
  // A failed ASSERT leaves only this helper; the test that called it runs on.
  void initialise() { ASSERT_EQ(call(0x04).ax, 0x1954); }
  // A fresh line and service for the next case of a table; the port's paced
  // line starts clean with it.
  void restart() {
    // Assigned in place, so the address that the ports hold stays valid.
    line = fake::FakeLine();
    fossil = FossilService();
    ports.paced_line(0)->attach(&line);
  }
  // Writes blocks until the service takes no more (its buffer and the paced
  // line's are full); returns how many bytes it took.
  size_t fill_output() {
    // Set line.room to 0 before calling this, so that the bytes stay in the two buffers. The last
    // blocks are taken in part, and the first answer of 0 ends the loop.
    const std::string block(1000, '.');
    size_t taken = 0;
    while (const uint16_t more = write_block(block)) taken += more;
    return taken;
  }
  uint8_t status_ah() { return call(0x03).ax >> 8; }
  // The service looks at the line once per millisecond: a status that must
  // see what the test just changed on the line comes in the next one.
  uint16_t fresh_status() {
    host.clock.advance_ms(1);
    return call(0x03).ax;
  }

  fake::FakeHost host;
  fake::FakeLine line;
  fake::FakeSerialPorts ports;
  ScriptedIdle idle;
  // Holds pointers to idle and ports, so it is declared after them: members are destroyed in
  // reverse order, and the services are uninstalled while both still exist.
  fake::ScopedServices installed{{.idle = &idle, .serial_ports = &ports}};
  FossilService fossil;
};

TEST_F(FossilTest, InitialiseAnswersOnlyForAPortWithALine) {
  static const struct {
    const char* name;
    const char* setting;  // KESTRIX_FOSSIL, or null
    uint16_t port;
    // 0x1954 is the driver's signature. A refusal leaves AX as it went in, 0x0400.
    uint16_t ax;
  } cases[] = {
      {"port with a line", nullptr, 0, 0x1954},
      {"KESTRIX_FOSSIL=on", "on", 0, 0x1954},
      {"KESTRIX_FOSSIL=off", "off", 0, 0x0400},
      {"KESTRIX_FOSSIL=OFF", "OFF", 0, 0x0400},
      {"port without a line", nullptr, 1, 0x0400},
  };
  for (const auto& c : cases) {
    host.process.env.clear();
    if (c.setting) host.process.env["KESTRIX_FOSSIL"] = c.setting;
    // Built after the environment is set, and new for each case, so no earlier initialise can
    // colour the answer.
    FossilService fresh;
    FossilRegisters r;
    r.ax = 0x0400;
    r.dx = c.port;
    fresh.call(r);
    EXPECT_EQ(r.ax, c.ax) << c.name;
    if (c.ax == 0x1954) {
      EXPECT_EQ(r.bx >> 8, 5) << c.name << ": revision";
    }
  }
}

TEST_F(FossilTest, StatusBits) {
  static const struct {
    const char* name;
    std::function<void(FossilTest&)> arrange;
    // 0x6088 is the resting state, and the cases move single bits of it: 0x0100 is set when input
    // waits, 0x4000 clears while output is unsent, 0x2000 clears when the buffer is full, and
    // 0x0080 follows the carrier. 0x0008 is set in each case.
    uint16_t ax;
  } cases[] = {
      {"idle with carrier", [](FossilTest&) {}, 0x6088},
      {"byte waiting", [](FossilTest& t) { t.line.feed("x"); }, 0x6188},
      {"no carrier", [](FossilTest& t) { t.line.carrier_on = false; }, 0x6008},
      {"byte queued, line full",
       [](FossilTest& t) {
         // With no room the line refuses the byte, which stays queued: 0x6088 less 0x4000 is
         // 0x2088.
         t.line.room = 0;
         t.call(0x0B, 'a');
       },
       0x2088},
      {"buffer full",
       [](FossilTest& t) {
         t.line.room = 0;
         t.fill_output();
       },
       0x0088},
      {"line still sending", [](FossilTest& t) { t.line.pending_output = 10; }, 0x2088},
  };
  for (const auto& c : cases) {
    restart();
    initialise();
    c.arrange(*this);
    EXPECT_EQ(fresh_status(), c.ax) << c.name;
  }
}

TEST_F(FossilTest, BlockWriteTakesWhatFits) {
  initialise();
  line.room = 0;
  EXPECT_EQ(fill_output(), FossilService::kBufferSize + PacedLine::kHoldBytes)
      << "the service's buffer and the paced line's fill";
  EXPECT_EQ(write_block("more"), 0) << "full: nothing taken";
  line.room = SIZE_MAX;
  host.clock.advance_ms(1);  // a refused line is tried again a millisecond on
  std::string block;
  // The pattern repeats after 253 bytes, so lost, doubled or shifted bytes show in the comparison
  // below unless the shift is a multiple of 253.
  for (int i = 0; i < 5000; ++i) block += static_cast<char>(i % 253);
  // The dots still held move on to the line first, which is why a whole buffer is free for this
  // block.
  EXPECT_EQ(write_block(block), FossilService::kBufferSize) << "room again: as much as the buffer holds";
  EXPECT_EQ(write_block(block.substr(FossilService::kBufferSize)), 5000 - FossilService::kBufferSize);
  fossil.service();
  EXPECT_EQ(line.written, std::string(FossilService::kBufferSize + PacedLine::kHoldBytes, '.') + block);
  EXPECT_LT(line.writes, 10) << "batched, not a write per byte";
  EXPECT_EQ(write_block(""), 0);
}

TEST_F(FossilTest, SingleBytesGoOutTogether) {
  initialise();
  // AX is 1 for a byte taken and 0 for one refused, so a caller can offer it again.
  for (char c : std::string("hello")) EXPECT_EQ(call(0x0B, c).ax, 1) << c;
  EXPECT_EQ(line.written, "") << "gathered until handed on";
  fossil.service();
  EXPECT_EQ(line.written, "hello");
  EXPECT_EQ(line.writes, 1);

  line.room = 0;
  fill_output();
  EXPECT_EQ(call(0x0B, '!').ax, 0) << "buffer full";
}

// Output is gathered in the port's paced line and handed on in one write:
// at the send mark, and whenever the port layer (before a public operation
// returns, or a drain), the idle wait or 05h calls for it.
TEST_F(FossilTest, OutputIsGatheredUntilHandedOn) {
  static const struct {
    const char* name;
    std::function<void(FossilTest&)> steps;  // after "a" was written
    std::string written;
    // Tells one gathered write from several small ones with the same bytes. The send mark case
    // reaches the mark exactly, 1 + (kSendMark - 1) bytes, and goes out with no call to service().
    int writes;
  } cases[] = {
      {"held", [](FossilTest& t) { t.write_block("bc"); t.call(0x0B, 'd'); t.call(0x03); }, "", 0},
      {"held into the next millisecond",
       [](FossilTest& t) { t.write_block("bc"); t.host.clock.advance_ms(5); t.call(0x03); }, "", 0},
      {"service", [](FossilTest& t) { t.write_block("bc"); t.write_block("d"); t.fossil.service(); }, "abcd", 1},
      {"deinitialise", [](FossilTest& t) { t.write_block("bcd"); t.call(0x05); }, "abcd", 1},
      {"DTR down", [](FossilTest& t) { t.write_block("bcd"); t.call(0x06, 0); }, "abcd", 1},
      {"send mark",
       [](FossilTest& t) { t.write_block(std::string(PacedLine::kSendMark - 1, '#')); },
       "a" + std::string(PacedLine::kSendMark - 1, '#'), 1},
      {"purge drops what is held", [](FossilTest& t) { t.write_block("bc"); t.call(0x09); t.fossil.service(); },
       "", 0},
  };
  for (const auto& c : cases) {
    restart();
    initialise();
    write_block("a");
    c.steps(*this);
    EXPECT_EQ(line.written, c.written) << c.name;
    EXPECT_EQ(line.writes, c.writes) << c.name;
  }
}

// While output flows, status answers within a millisecond from what the
// last look found; the line's news (input, a hang-up) shows in the next
// millisecond, after the idle wait's fresh look, and at once to 02h, which
// waits for a byte. A port that is not sending asks the line every time.
TEST_F(FossilTest, TheLineIsLookedAtOncePerMillisecondWhileSending) {
  static const struct {
    const char* name;
    std::function<void(FossilTest&)> news;
    // 0x2088 in each case: carrier on, room in the buffer, and "sending" still held, so 0x4000 is
    // clear.
    uint16_t ax_within;  // status in the same millisecond as the last look
    std::function<uint16_t(FossilTest&)> later;
    uint16_t ax_later;
  } cases[] = {
      {"input, next millisecond", [](FossilTest& t) { t.line.feed("k"); }, 0x2088,
       [](FossilTest& t) { return t.fresh_status(); }, 0x2188},
      {"input, after a fresh look",
       [](FossilTest& t) { t.line.feed("k"); }, 0x2088,
       [](FossilTest& t) { t.ports.look_afresh(); return t.call(0x03).ax; }, 0x2188},
      {"input, 02h", [](FossilTest& t) { t.line.feed("k"); }, 0x2088,
       [](FossilTest& t) { return t.call(0x02).ax; }, 'k'},
      {"hang-up, next millisecond", [](FossilTest& t) { t.line.carrier_on = false; }, 0x2088,
       [](FossilTest& t) { return t.fresh_status(); }, 0x2008},
      {"hang-up, 02h", [](FossilTest& t) { t.line.carrier_on = false; }, 0x2088,
       [](FossilTest& t) { return t.call(0x02).ax; }, 0x8000},
  };
  for (const auto& c : cases) {
    restart();
    initialise();
    write_block("sending");  // held: bit 6 stays clear
    EXPECT_EQ(call(0x03).ax, c.ax_within) << c.name << ": the look before the news";
    // Taken after a first status has made this millisecond's look, so an unchanged count proves
    // that the next two answers came from memory.
    const int reads = line.reads;
    c.news(*this);
    EXPECT_EQ(call(0x03).ax, c.ax_within) << c.name;
    EXPECT_EQ(call(0x03).ax, c.ax_within) << c.name;
    EXPECT_EQ(line.reads, reads) << c.name << ": the line was not asked";
    EXPECT_EQ(c.later(*this), c.ax_later) << c.name;
  }
  // Nothing is written this time, so the port is not sending, and the key shows although the clock
  // has not moved.
  restart();
  initialise();
  EXPECT_EQ(call(0x03).ax, 0x6088);
  line.feed("k");
  EXPECT_EQ(call(0x03).ax, 0x6188) << "not sending: the line is asked at once";
}

TEST_F(FossilTest, ReceiveWithWait) {
  initialise();
  line.feed("ab");
  EXPECT_EQ(call(0x02).ax, 'a');
  EXPECT_EQ(call(0x02).ax, 'b');
  EXPECT_EQ(idle.waits, 0);

  idle.on_wait = [this](int waits) {
    if (waits == 3) line.feed("c");
  };
  EXPECT_EQ(call(0x02).ax, 'c') << "AH 0, the byte in AL";
  EXPECT_EQ(idle.waits, 3) << "waited in the idle wait";

  // The count stands at 3 here. Without the reset the step below would never see 2, the carrier
  // would stay on and 02h would go on waiting.
  idle.waits = 0;
  idle.on_wait = [this](int waits) {
    if (waits == 2) line.carrier_on = false;
  };
  EXPECT_EQ(call(0x02).ax, 0x8000) << "the caller hung up: time-out instead of waiting forever";
  EXPECT_EQ(idle.waits, 2);
}

TEST_F(FossilTest, ReceivingByteByByteReadsTheLineInBatches) {
  initialise();
  const std::string text = "The caller types a long line of text.";
  line.feed(text);
  // Status is asked before each 02h, so 02h never has to wait, and the first status without 0x0100
  // ends the loop.
  std::string got;
  while (fresh_status() & 0x0100) got += static_cast<char>(call(0x02).ax & 0xFF);
  EXPECT_EQ(got, text);
  EXPECT_LE(line.reads, 3);
}

TEST_F(FossilTest, InputThatKeepsComingIsReadAtTheDoorsPace) {
  initialise();
  // Held output puts the port in the sending state, where looks at the line are limited; without
  // it each status would ask the line.
  write_block("sending");
  line.feed("a");
  EXPECT_EQ(fresh_status() & 0x0100, 0x0100);
  line.feed("b");
  EXPECT_EQ(call(0x02).ax, 'a');
  EXPECT_EQ(call(0x03).ax & 0x0100, 0x0100) << "the last read found bytes: asked again in the same millisecond";
  EXPECT_EQ(call(0x02).ax, 'b');
  const int reads = line.reads;
  EXPECT_EQ(call(0x03).ax & 0x0100, 0) << "nothing more";
  line.feed("c");
  EXPECT_EQ(call(0x03).ax & 0x0100, 0) << "the last read found none: not asked again in this millisecond";
  // The one extra read is the status that found nothing. The status after "c" arrived made none.
  EXPECT_EQ(line.reads, reads + 1);
}

TEST_F(FossilTest, Purges) {
  initialise();
  line.feed("typed ahead");
  // Brings "typed ahead" into the service while " and more" stays in the line, so that 0Ah has
  // input to drop in both places.
  fresh_status();
  line.feed(" and more");
  call(0x0A);
  EXPECT_EQ(status_ah() & 0x01, 0) << "input purged";
  EXPECT_EQ(line.input_discards, 1);
  EXPECT_EQ(line.input_left(), 0u) << "the line's input too";

  line.room = 0;
  write_block("unsent");
  call(0x09);
  EXPECT_EQ(status_ah() & 0x40, 0x40) << "output purged";
  EXPECT_EQ(line.output_discards, 1);
  // Gives the line room again, so that a byte which survived the purge would come out at the next
  // status.
  line.room = SIZE_MAX;
  call(0x03);
  EXPECT_TRUE(line.written.empty());
}

TEST_F(FossilTest, Dtr) {
  initialise();
  call(0x06, 0);
  call(0x06, 1);
  // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
  EXPECT_EQ(line.dtr_changes, (std::vector<bool>{false, true}));
  // Leaves DTR down, so that finding it up at the end means a later call raised it.
  call(0x06, 0);
  call(0x05);
  initialise();
  EXPECT_TRUE(line.dtr) << "initialising raises DTR";
}

TEST_F(FossilTest, RateCodes) {
  static const struct {
    // The top three bits choose the rate and the low five are 0x03 in each row: 0x43 is 010 00011,
    // code 2, for 300; 0xE3 is code 7, for 9600. Codes 0 and 1 stand for the two highest rates,
    // 19200 and 38400.
    uint8_t al;
    uint32_t rate;
  } cases[] = {{0x43, 300},  {0x63, 600},  {0x83, 1200},  {0xA3, 2400},
               {0xC3, 4800}, {0xE3, 9600}, {0x03, 19200}, {0x23, 38400}};
  initialise();
  for (const auto& c : cases) {
    // Emptied so that the comparison also fails when a call sets the rate twice or not at all.
    line.rates.clear();
    const uint16_t ax = call(0x00, c.al).ax;
    EXPECT_EQ(line.rates, std::vector<uint32_t>{c.rate}) << std::hex << int(c.al);
    EXPECT_EQ(ax & 0x80, 0x80) << "status comes back";
  }
}

TEST_F(FossilTest, CtsFlowControlHoldsTransmission) {
  initialise();
  line.cts_on = false;
  write_block("free");
  fossil.service();
  EXPECT_EQ(line.written, "free") << "CTS ignored until flow control is on";
  // Bit 0x02 of AL turns on flow control by CTS. From here text is held while CTS is down, yet
  // still counts as unsent in the status.
  call(0x0F, 0x02);
  write_block(" held");
  fossil.service();
  EXPECT_EQ(line.written, "free");
  EXPECT_EQ(fresh_status() & 0x4000, 0) << "still to send";
  line.cts_on = true;
  // Moves the clock on a millisecond, so that the service sees the raised CTS before it is told to
  // send.
  fresh_status();
  fossil.service();
  EXPECT_EQ(line.written, "free held");
}

TEST_F(FossilTest, DeinitialisedPortKeepsItsBytesForTheNextInitialise) {
  initialise();
  line.feed("ab");
  // Fetching the a also moves the b into the service. That is why only "cd" is left in the line
  // later, and why the b comes first after the second initialise.
  EXPECT_EQ(call(0x02).ax, 'a');
  call(0x05);
  line.feed("cd");
  fossil.service();
  EXPECT_EQ(call(0x0B, 'x').ax, 0) << "no buffers while deinitialised";
  EXPECT_EQ(call(0x02).ax, 0x8000);
  EXPECT_EQ(line.input_left(), 2u) << "the line is left to a child program";
  initialise();
  std::string got;
  while (fresh_status() & 0x0100) got += static_cast<char>(call(0x02).ax);
  EXPECT_EQ(got, "bcd");
}

TEST_F(FossilTest, ServiceDrainsOutputWhileTheDoorSleeps) {
  initialise();
  call(0x0B, 'z');
  fossil.service();
  EXPECT_EQ(line.written, "z");
}

TEST_F(FossilTest, HungUpLineDropsOutput) {
  initialise();
  ports.attach(0, nullptr);
  // The bytes count as taken although there is no line, so a door that writes until all is
  // accepted does not hang.
  EXPECT_EQ(write_block("lost"), 4);
  EXPECT_EQ(fresh_status(), 0x6008) << "nothing pending, no carrier";
}

}  // namespace
}  // namespace host
