// The paced line: output gathered until handed on or a full batch, and the
// line looked at once a millisecond while output flows.
#include "host/paced_line.h"

#include <gtest/gtest.h>

#include <string>

#include "host/fake/fake_host.h"
#include "host/fake/fake_line.h"

namespace host {
namespace {

class PacedLineTest : public ::testing::Test {
 public:  // table cases reach the fixture through a reference
  PacedLineTest() { paced.attach(&line); }
  size_t write(const std::string& bytes) {
    return paced.write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }

  fake::FakeHost host;
  fake::FakeLine line;
  PacedLine paced;
};

// Each way out hands everything held on in one write.
TEST_F(PacedLineTest, HeldOutputLeavesInOneWrite) {
  static const struct {
    const char* when;
    void (*release)(PacedLineTest& t);
  } cases[] = {
      {"hand on", [](PacedLineTest& t) { t.paced.hand_on(); }},
      {"asked what is pending", [](PacedLineTest& t) { EXPECT_EQ(t.paced.output_pending(), 0u); }},
      {"DTR", [](PacedLineTest& t) { t.paced.set_dtr(false); }},
      {"lent to a child", [](PacedLineTest& t) { t.paced.lend_to_child(); }},
  };
  for (const auto& c : cases) {
    line = fake::FakeLine();
    paced.attach(&line);
    write("first ");
    write("second");
    host.clock.advance_ms(100);
    EXPECT_EQ(paced.queued(), 12u) << c.when;
    EXPECT_EQ(line.writes, 0) << c.when << ": however long it waits";
    c.release(*this);
    EXPECT_EQ(line.written, "first second") << c.when;
    EXPECT_EQ(line.writes, 1) << c.when;
  }
}

TEST_F(PacedLineTest, AFullBatchGoesWithoutBeingAsked) {
  const std::string batch(PacedLine::kSendMark, 'b');
  write("a");
  write(batch);
  EXPECT_EQ(line.written, "a" + batch);
  EXPECT_EQ(line.writes, 1);
}

// A socket or pipe asks for bigger batches than a terminal: the
// output is gathered to the line's own batch, and four of them are held.
TEST_F(PacedLineTest, OutputIsGatheredToTheLinesBatch) {
  line.batch = kStreamBatch;
  paced.attach(&line);
  EXPECT_EQ(paced.send_mark(), kStreamBatch);
  EXPECT_EQ(paced.hold_bytes(), PacedLine::kBatchesHeld * kStreamBatch);
  const std::string piece(1000, 'p');
  size_t written = 0;
  while (written + piece.size() < kStreamBatch) written += write(piece);
  EXPECT_EQ(line.writes, 0) << "short of a batch";
  write(piece);
  EXPECT_EQ(line.writes, 1);
  EXPECT_EQ(line.written.size(), written + piece.size());
}

// A line that takes nothing fills the buffer, and is not asked again at
// every write: a millisecond on, or when handed on.
TEST_F(PacedLineTest, ARefusingLineIsTriedAgainAMillisecondOn) {
  line.room = 0;
  const std::string batch(PacedLine::kSendMark, 'x');
  size_t taken = 0;
  for (int i = 0; i < 8; ++i) taken += write(batch);
  EXPECT_EQ(taken, PacedLine::kHoldBytes) << "the buffer filled";
  EXPECT_EQ(write("y"), 0u);
  const int tries = line.writes;
  EXPECT_LE(tries, 2) << "one refusal per millisecond";
  line.room = SIZE_MAX;
  write("y");
  EXPECT_EQ(line.writes, tries) << "same millisecond";
  host.clock.advance_ms(1);
  write("y");
  EXPECT_EQ(line.written.size(), PacedLine::kHoldBytes);
  paced.discard_output();
  paced.hand_on();
  EXPECT_EQ(line.written.size(), PacedLine::kHoldBytes) << "discarded, not sent";
}

// The UART model puts one byte at a time: past a send the line took only
// part of, the bytes keep gathering and the line is offered them again a
// millisecond on, within a stride of bytes, all in order.
TEST_F(PacedLineTest, BytesPutPastAPartSendAreOfferedAgainAMillisecondOn) {
  const size_t half = PacedLine::kSendMark / 2;
  line.room = half;
  std::string sent;
  const auto put = [&](size_t count) {
    for (size_t i = 0; i < count; ++i) {
      sent += static_cast<char>('a' + sent.size() % 26);
      ASSERT_TRUE(paced.put(static_cast<uint8_t>(sent.back())));
    }
  };
  put(PacedLine::kSendMark);
  EXPECT_EQ(line.written.size(), half) << "half went at the mark";
  line.room = SIZE_MAX;
  put(4 * PacedLine::kRetryStride);
  EXPECT_EQ(line.written.size(), half) << "not tried again in the same millisecond";
  host.clock.advance_ms(1);
  put(PacedLine::kRetryStride);
  EXPECT_GT(line.written.size(), half) << "tried again a millisecond on";
  paced.hand_on();
  EXPECT_EQ(line.written, sent);
}

// put_some() takes what as many put()s would, up to the first refused
// byte, and leaves the line as they would: across the mark, past a part
// send, and with the line and the hold full.
TEST_F(PacedLineTest, PutSomeActsAsThatManyPuts) {
  static const struct {
    const char* what;
    size_t before;  // put one at a time first
    size_t room;    // what the line takes
    size_t size;
  } cases[] = {
      {"below the mark", 0, SIZE_MAX, 100},
      {"up to the mark", 0, SIZE_MAX, PacedLine::kSendMark},
      {"across the mark", 10, SIZE_MAX, PacedLine::kSendMark + 50},
      {"past a part send", PacedLine::kSendMark, PacedLine::kSendMark / 2, 3 * PacedLine::kRetryStride},
      {"into a full hold", 0, 0, PacedLine::kHoldBytes + 100},
  };
  for (const auto& c : cases) {
    std::string bytes;
    for (size_t i = 0; i < c.before + c.size; ++i) bytes += static_cast<char>('a' + i % 26);
    const auto run = [&](bool some) {
      line = fake::FakeLine();
      line.room = c.room;
      paced.attach(&line);
      const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
      for (size_t i = 0; i < c.before; ++i) paced.put(data[i]);
      size_t taken = 0;
      if (some) {
        taken = paced.put_some(data + c.before, c.size);
      } else {
        while (taken < c.size && paced.put(data[c.before + taken])) ++taken;
      }
      std::string seen = std::to_string(taken) + " held " + std::to_string(paced.held()) + " writes " +
                         std::to_string(line.writes) + " sent " + line.written;
      line.room = SIZE_MAX;
      host.clock.advance_ms(1);
      paced.hand_on();
      return seen + " then " + line.written;
    };
    const std::string one_by_one = run(false);
    EXPECT_EQ(run(true), one_by_one) << c.what;
  }
}

// While output flows, carrier, CTS, input and what the line holds are asked
// once a millisecond; without output, and after look_afresh(), every time.
TEST_F(PacedLineTest, TheLineIsLookedAtOnceAMillisecondWhileOutputFlows) {
  static const struct {
    const char* name;
    bool sending;
    void (*before_asking)(PacedLineTest& t);
    bool sees_news;
  } cases[] = {
      {"sending, same millisecond", true, [](PacedLineTest&) {}, false},
      {"sending, next millisecond", true, [](PacedLineTest& t) { t.host.clock.advance_ms(1); }, true},
      {"sending, looked afresh", true, [](PacedLineTest& t) { t.paced.look_afresh(); }, true},
      {"not sending", false, [](PacedLineTest&) {}, true},
  };
  for (const auto& c : cases) {
    line = fake::FakeLine();
    paced.attach(&line);
    if (c.sending) write("screen");
    uint8_t byte = 0;
    EXPECT_TRUE(paced.carrier()) << c.name;
    EXPECT_EQ(paced.read(&byte, 1), 0u) << c.name;
    line.carrier_on = false;
    line.feed("k");
    c.before_asking(*this);
    EXPECT_EQ(paced.carrier(), !c.sees_news) << c.name;
    EXPECT_EQ(paced.read(&byte, 1), c.sees_news ? 1u : 0u) << c.name;
  }
}

}  // namespace
}  // namespace host
