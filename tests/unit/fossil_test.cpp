#include "host/fossil_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/fake/fake_host.h"
#include "host/fake/fake_line.h"

namespace host {
namespace {

// An idle wait that runs a test's step on each wait: the caller typing
// while the door waits.
class ScriptedIdle : public Idle {
 public:
  void wait(int) override {
    ++waits;
    if (on_wait) on_wait(waits);
  }
  void add_source(int, short) override {}
  void remove_source(int) override {}
  int waits = 0;
  std::function<void(int)> on_wait;
};

class FossilTest : public ::testing::Test {
 public:  // the status table's steps reach in
  FossilTest() { ports.attach(0, &line); }

  FossilRegisters call(uint8_t function, uint8_t al = 0, uint16_t port = 0) {
    FossilRegisters r;
    r.ax = static_cast<uint16_t>(function << 8 | al);
    r.dx = port;
    fossil.call(r);
    return r;
  }
  uint16_t write_block(const std::string& bytes, uint16_t port = 0) {
    FossilRegisters r;
    r.ax = 0x1900;
    r.dx = port;
    r.cx = static_cast<uint16_t>(bytes.size());
    r.es_di = reinterpret_cast<const uint8_t*>(bytes.data());
    fossil.call(r);
    return r.ax;
  }
  void initialise() { ASSERT_EQ(call(0x04).ax, 0x1954); }
  uint8_t status_ah() { return call(0x03).ax >> 8; }

  fake::FakeHost host;
  fake::FakeLine line;
  fake::FakeSerialPorts ports;
  ScriptedIdle idle;
  fake::ScopedServices installed{{.idle = &idle, .serial_ports = &ports}};
  FossilService fossil;
};

TEST_F(FossilTest, InitialiseAnswersOnlyForAPortWithALine) {
  static const struct {
    const char* name;
    const char* setting;  // KESTRIX_FOSSIL, or null
    uint16_t port;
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
    uint16_t ax;
  } cases[] = {
      {"idle with carrier", [](FossilTest&) {}, 0x6088},
      {"byte waiting", [](FossilTest& t) { t.line.feed("x"); }, 0x6188},
      {"no carrier", [](FossilTest& t) { t.line.carrier_on = false; }, 0x6008},
      {"byte queued, line full",
       [](FossilTest& t) {
         t.line.room = 0;
         t.call(0x0B, 'a');
       },
       0x2088},
      {"buffer full",
       [](FossilTest& t) {
         t.line.room = 0;
         t.write_block(std::string(FossilService::kBufferSize, 'a'));
       },
       0x0088},
      {"line still sending", [](FossilTest& t) { t.line.pending_output = 10; }, 0x2088},
  };
  for (const auto& c : cases) {
    line = fake::FakeLine();
    fossil = FossilService();
    initialise();
    c.arrange(*this);
    EXPECT_EQ(call(0x03).ax, c.ax) << c.name;
  }
}

TEST_F(FossilTest, BlockWriteTakesWhatFits) {
  initialise();
  std::string block;
  for (int i = 0; i < 5000; ++i) block += static_cast<char>(i % 253);
  line.room = 0;
  EXPECT_EQ(write_block(block), FossilService::kBufferSize) << "the buffer fills";
  EXPECT_EQ(write_block(block.substr(FossilService::kBufferSize)), 0) << "full: nothing taken";
  line.room = SIZE_MAX;
  EXPECT_EQ(write_block(block.substr(FossilService::kBufferSize)), 5000 - FossilService::kBufferSize);
  EXPECT_EQ(line.written, block);
  EXPECT_LT(line.writes, 10) << "batched, not a write per byte";
  EXPECT_EQ(write_block(""), 0);
}

TEST_F(FossilTest, SingleBytesGoOutTogether) {
  initialise();
  for (char c : std::string("hello")) EXPECT_EQ(call(0x0B, c).ax, 1) << c;
  EXPECT_TRUE(line.written.empty()) << "queued until the next pump";
  call(0x03);
  EXPECT_EQ(line.written, "hello");
  EXPECT_EQ(line.writes, 1);

  line.room = 0;
  write_block(std::string(FossilService::kBufferSize, '.'));
  EXPECT_EQ(call(0x0B, '!').ax, 0) << "buffer full";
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
  std::string got;
  while (status_ah() & 0x01) got += static_cast<char>(call(0x02).ax & 0xFF);
  EXPECT_EQ(got, text);
  EXPECT_LE(line.reads, 3);
}

TEST_F(FossilTest, Purges) {
  initialise();
  line.feed("typed ahead");
  call(0x03);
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
  line.room = SIZE_MAX;
  call(0x03);
  EXPECT_TRUE(line.written.empty());
}

TEST_F(FossilTest, Dtr) {
  initialise();
  call(0x06, 0);
  call(0x06, 1);
  EXPECT_EQ(line.dtr_changes, (std::vector<bool>{false, true}));
  call(0x06, 0);
  call(0x05);
  initialise();
  EXPECT_TRUE(line.dtr) << "initialising raises DTR";
}

TEST_F(FossilTest, RateCodes) {
  static const struct {
    uint8_t al;
    uint32_t rate;
  } cases[] = {{0x43, 300},  {0x63, 600},  {0x83, 1200},  {0xA3, 2400},
               {0xC3, 4800}, {0xE3, 9600}, {0x03, 19200}, {0x23, 38400}};
  initialise();
  for (const auto& c : cases) {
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
  EXPECT_EQ(line.written, "free") << "CTS ignored until flow control is on";
  call(0x0F, 0x02);
  write_block(" held");
  EXPECT_EQ(line.written, "free");
  EXPECT_EQ(status_ah() & 0x40, 0) << "still to send";
  line.cts_on = true;
  call(0x03);
  EXPECT_EQ(line.written, "free held");
}

TEST_F(FossilTest, DeinitialisedPortKeepsItsBytesForTheNextInitialise) {
  initialise();
  line.feed("ab");
  EXPECT_EQ(call(0x02).ax, 'a');
  call(0x05);
  line.feed("cd");
  fossil.service();
  EXPECT_EQ(call(0x0B, 'x').ax, 0) << "no buffers while deinitialised";
  EXPECT_EQ(call(0x02).ax, 0x8000);
  EXPECT_EQ(line.input_left(), 2u) << "the line is left to a child program";
  initialise();
  std::string got;
  while (status_ah() & 0x01) got += static_cast<char>(call(0x02).ax);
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
  EXPECT_EQ(write_block("lost"), 4);
  EXPECT_EQ(call(0x03).ax, 0x6008) << "nothing pending, no carrier";
}

}  // namespace
}  // namespace host
