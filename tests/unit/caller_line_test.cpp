#include "host/caller_line.h"

#include <gtest/gtest.h>

#include <string>

#include "host/caller_terminal.h"
#include "host/fake/fake_host.h"
#include "host/fake/fake_line.h"

namespace host {
namespace {

class CallerLineTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_caller_terminal(); }
  void TearDown() override { reset_caller_terminal(); }

  size_t write(const std::string& bytes) {
    return line_.write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  std::string read(size_t size = 64) {
    std::string buffer(size, '\0');
    // Cut to the count returned, so an empty string means that nothing was handed over.
    buffer.resize(line_.read(reinterpret_cast<uint8_t*>(buffer.data()), size));
    return buffer;
  }

  fake::FakeHost host_;
  fake::FakeLine inner_;
  CallerLine line_{&inner_};
};

TEST_F(CallerLineTest, Cp437CallerGetsTheDoorsBytes) {
  EXPECT_EQ(write("\xc9\xcd\xbb\x0c\x01"), 5u);
  EXPECT_EQ(inner_.written, "\xc9\xcd\xbb\x0c\x01");
  EXPECT_EQ(write("\x1b[2J\xdb"), 5u);
  EXPECT_EQ(inner_.written.substr(5), "\x1b[2J\x1b[H\xdb") << "a clear homes on every terminal";
  inner_.feed("\x82\x1b[1;1R");
  EXPECT_EQ(read(), "\x82\x1b[1;1R") << "no reports are collected unless asked";
}

// Bytes that go as they are may be taken in part, as the line itself would
// take them; what follows is translated from where the line stopped.
TEST_F(CallerLineTest, APcTerminalsLineMayTakePartOfABlock) {
  inner_.room = 3;
  EXPECT_EQ(write("ab\x1b[2"), 3u);
  EXPECT_EQ(inner_.written, "ab\x1b");
  inner_.room = 100;
  EXPECT_EQ(write("[2Jc"), 4u);
  EXPECT_EQ(inner_.written, "ab\x1b[2J\x1b[Hc") << "the clear cut in two still homes";
}

// A block reaches the line in writes of its batch, not of the translator's
// pieces, also where a piece's translation differs from it.
TEST_F(CallerLineTest, PiecesGoInWritesOfTheLinesBatch) {
  static const struct {
    size_t batch;
    bool clear;  // a clear in the second piece, which homes too
    bool utf8;
    int writes;
  } cases[] = {
      {kStreamBatch, false, false, 1},
      {kTerminalBatch, false, false, 4},
      {kStreamBatch, true, false, 1},
      {kStreamBatch, false, true, 1},
  };
  for (const auto& c : cases) {
    inner_ = fake::FakeLine();
    inner_.batch = c.batch;
    caller_terminal().charset = c.utf8 ? CallerCharset::kUtf8 : CallerCharset::kCp437;
    std::string block(4 * CallerLine::kPiece, '\xdb');
    std::string wire;
    for (size_t i = 0; i < block.size(); ++i) wire += c.utf8 ? "\u2588" : "\xdb";
    if (c.clear) {
      block.replace(CallerLine::kPiece + 10, 4, "\x1b[2J");
      wire.replace(CallerLine::kPiece + 10, 4, "\x1b[2J\x1b[H");
    }
    EXPECT_EQ(write(block), block.size()) << c.batch;
    EXPECT_EQ(inner_.written, wire) << c.batch;
    EXPECT_EQ(inner_.writes, c.writes) << c.batch << " " << c.clear << " " << c.utf8;
  }
}

// A run the line takes part of: cut in a piece that went as it was, or
// between pieces, the writer keeps the rest and the next write goes on from
// there; cut inside a piece whose translation differs, the rest goes whole.
TEST_F(CallerLineTest, ARunCutAfterATranslatedPiece) {
  const std::string first = "\x1b[2J" + std::string(CallerLine::kPiece - 4, 'x');
  const std::string block = first + std::string(CallerLine::kPiece, 'y');
  const std::string wire = "\x1b[2J\x1b[H" + first.substr(4) + std::string(CallerLine::kPiece, 'y');
  const size_t first_wire = CallerLine::kPiece + 3;
  static const struct {
    size_t room;
    size_t taken;
  } cases[] = {
      {first_wire + 10, CallerLine::kPiece + 10},
      {first_wire, CallerLine::kPiece},
      {5, 2 * CallerLine::kPiece},  // inside the clear's translation
  };
  for (const auto& c : cases) {
    inner_ = fake::FakeLine();
    inner_.batch = kStreamBatch;
    line_ = CallerLine(&inner_);
    inner_.room = c.room;
    EXPECT_EQ(write(block), c.taken) << c.room;
    inner_.room = SIZE_MAX;
    EXPECT_EQ(write(block.substr(c.taken)), block.size() - c.taken) << c.room;
    EXPECT_EQ(inner_.written, wire) << c.room;
  }
}

// A line that takes part of a long run stops the writer there, and the
// translation goes on from that byte: a clear cut there still homes.
TEST_F(CallerLineTest, PartOfARunTakenResumesWhereTheLineStopped) {
  inner_.batch = kStreamBatch;
  const std::string block = std::string(CallerLine::kPiece, 'x') + "\x1b[2";  // two pieces, one run
  inner_.room = CallerLine::kPiece + 1;
  EXPECT_EQ(write(block), CallerLine::kPiece + 1);
  inner_.room = SIZE_MAX;
  EXPECT_EQ(write("[2J!"), 4u);
  EXPECT_EQ(inner_.written.substr(CallerLine::kPiece), "\x1b[2J\x1b[H!") << "the clear cut in two still homes";
}

TEST_F(CallerLineTest, Utf8CallerBothWays) {
  caller_terminal().charset = CallerCharset::kUtf8;
  caller_terminal().profile = TerminalProfile::kModern;
  EXPECT_EQ(write("\xc9\xcd\xbb\x0c"), 4u);
  EXPECT_EQ(inner_.written, "╔═╗\x1b[H\x1b[2J");
  inner_.feed("\xc3");
  EXPECT_EQ(read(), "") << "half a character";
  // The second byte completes the é, which is \x82 in code page 437, and ß becomes \xe1. The euro
  // sign has no place there and turns into a question mark.
  inner_.feed("\xa9\xc3\x9f\xe2\x82\xac\r");
  EXPECT_EQ(read(), "\x82\xe1?\r");
}

// A line that takes nothing of a block gets nothing; one that takes part of
// its translation gets the rest whole, so no character is cut and the
// writer does not wait for bytes it handed on.
TEST_F(CallerLineTest, ABlockGoesWholeOrNotAtAll) {
  caller_terminal().charset = CallerCharset::kUtf8;
  inner_.room = 0;
  EXPECT_EQ(write("\xdb\xdb"), 0u) << "the line is full";
  EXPECT_EQ(inner_.written, "");
  inner_.room = 4;
  const std::string block = std::string(2 * CallerLine::kPiece, '\xb0') + "ab";
  EXPECT_EQ(write(block), block.size());
  // Each \xb0 becomes three bytes of UTF-8, and the two letters stay one byte each.
  EXPECT_EQ(inner_.written.size(), 3 * 2 * CallerLine::kPiece + 2);
  EXPECT_EQ(inner_.written.substr(inner_.written.size() - 5), "░ab");
  inner_.room = 0;
  EXPECT_EQ(write("\x01"), 0u);
  inner_.room = 100;
  EXPECT_EQ(write("\x01"), 1u) << "the translator did not count the refused byte";
  EXPECT_EQ(inner_.written.substr(inner_.written.size() - 3), "☺");
}

TEST_F(CallerLineTest, PositionReportsAreCollectedWhileAsked) {
  CallerTerminal& terminal = caller_terminal();
  terminal.collect_reports_until_ms = host_.clock.now_ms() + 1000;
  inner_.feed("y\x1b[");
  EXPECT_EQ(read(), "y");
  // The rest of the report completes it and is taken out; the n passes, and the last Esc is held
  // as a possible start.
  inner_.feed("25;80Rn\x1b");
  EXPECT_EQ(read(), "n");
  EXPECT_EQ(terminal.position_reports, 1u);
  EXPECT_EQ(terminal.report_row, 25);
  EXPECT_EQ(terminal.report_column, 80);
  // Collection over: the Esc that was held is the caller's.
  host_.clock.advance_ms(1000);
  // The clock now stands exactly at the limit, which already counts as over.
  inner_.feed("x\x1b[2;2R");
  EXPECT_EQ(read(), "\x1bx\x1b[2;2R");
  EXPECT_EQ(terminal.position_reports, 1u);
}

TEST_F(CallerLineTest, ReadsNoMoreThanAsked) {
  caller_terminal().charset = CallerCharset::kUtf8;
  inner_.feed("abcdé");
  EXPECT_EQ(read(2), "ab");
  EXPECT_EQ(read(2), "cd");
  // Two bytes on the line, but one character for the door.
  EXPECT_EQ(read(2), "\x82");
  line_.discard_input();
  EXPECT_EQ(read(), "");
}

}  // namespace
}  // namespace host
