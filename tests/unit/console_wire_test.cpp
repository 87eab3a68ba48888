/*
 * Checks the byte format spoken between a door and an attached console. Payload codecs turn values
 * into strings, append_frame() puts a type and length in front, and FrameReader takes the stream
 * in arbitrary pieces and hands whole frames back in order. A header that cannot be right stops
 * the reader for good. The codecs are tried by round trip, several also with input too short to
 * decode.
 */
#include "host/posix/console_wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

std::string frame(ConsoleFrame type, const std::string& payload) {
  std::string out;
  append_frame(&out, type, payload);
  return out;
}

TEST(ConsoleWire, FramesComeOutWholeHoweverTheBytesArrive) {
  // Covers a payload of binary keys, an empty payload and a text, back to back in one stream.
  const std::string stream = frame(ConsoleFrame::kKeys, encode_keys({0x2300, 0x1E61})) +
                             frame(ConsoleFrame::kBeep, "") + frame(ConsoleFrame::kRefused, "not now");
  // Pieces of one byte split headers as well as payloads; the last size delivers the whole stream
  // in a single feed.
  static const size_t pieces[] = {1, 2, 3, 7, stream.size()};
  for (size_t piece : pieces) {
    FrameReader reader;
    std::vector<std::pair<ConsoleFrame, std::string>> seen;
    for (size_t at = 0; at < stream.size(); at += piece) {
      // The last piece may be shorter than the rest. One feed can complete several frames or none,
      // which is why next() is called until it returns false.
      reader.feed(stream.data() + at, std::min(piece, stream.size() - at));
      ConsoleFrame type{};
      std::string payload;
      while (reader.next(&type, &payload)) seen.emplace_back(type, payload);
    }
    ASSERT_EQ(seen.size(), 3u) << "pieces of " << piece;
    EXPECT_EQ(seen[0].first, ConsoleFrame::kKeys);
    EXPECT_EQ(decode_keys(seen[0].second), (std::vector<uint16_t>{0x2300, 0x1E61}));
    EXPECT_EQ(seen[1].first, ConsoleFrame::kBeep);
    EXPECT_EQ(seen[2].second, "not now");
    EXPECT_FALSE(reader.broken());
  }
}

TEST(ConsoleWire, AFrameThatCannotBeRightBreaksTheReader) {
  // A header is the type byte and a two-byte length, low byte first, so 0x01 0x20 reads as 0x2001.
  // No payload follows in these cases: the reader must refuse on the header alone and not wait for
  // more.
  static const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"unknown type", std::string("\x63\x00\x00", 3)},
      {"type zero", std::string("\x00\x00\x00", 3)},
      {"longer than any frame", std::string("\x12\x01\x20", 3)},  // 8193 bytes
  };
  for (const auto& c : cases) {
    FrameReader reader;
    reader.feed(c.bytes.data(), c.bytes.size());
    ConsoleFrame type{};
    std::string payload;
    EXPECT_FALSE(reader.next(&type, &payload)) << c.name;
    EXPECT_TRUE(reader.broken()) << c.name;
    // After a bad header nobody can tell where the next frame starts, so even a good one must not
    // be read.
    const std::string good = frame(ConsoleFrame::kBeep, "");
    reader.feed(good.data(), good.size());
    EXPECT_FALSE(reader.next(&type, &payload)) << c.name << ": nothing after a broken frame";
  }
}

TEST(ConsoleWire, PayloadsSurviveTheirCodecs) {
  const auto hello = decode_hello(encode_hello({kConsoleWireVersion, ConsolePurpose::kList}));
  ASSERT_TRUE(hello);
  EXPECT_EQ(hello->purpose, ConsolePurpose::kList);
  EXPECT_FALSE(decode_hello(std::string("\x01\x09", 2))) << "no such purpose";
  EXPECT_FALSE(decode_hello("\x01")) << "too short";

  // A negative number of minutes has to keep its sign, and the byte 0x8E in the name must pass
  // through unchanged, since it is not valid UTF-8 by itself.
  ConsoleListing listing{35, -3, 1798000000, "Jane \x8E Caller"};
  const auto back = decode_listing(encode_listing(listing));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->node, 35);
  EXPECT_EQ(back->minutes_left, -3);
  EXPECT_EQ(back->since, 1798000000);
  EXPECT_EQ(back->caller, listing.caller);
  // Cut while encoding or decoding, 300 characters must come out as 64.
  listing.caller = std::string(300, 'n');
  EXPECT_EQ(decode_listing(encode_listing(listing))->caller.size(), 64u) << "a name is cut, never overlong";
  EXPECT_FALSE(decode_listing("short"));

  uint8_t cells[kPageBytes];
  // Neighbouring bytes differ (0, 7, 14 and so on, wrapping at 256), so a shifted or swapped cell
  // would be noticed.
  for (int i = 0; i < kPageBytes; ++i) cells[i] = static_cast<uint8_t>(i * 7);
  ConsolePage page;
  ASSERT_TRUE(decode_page(encode_page(cells, {12, 5, 0x26, 7}), &page));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(page.cells), kPageBytes), std::string(reinterpret_cast<char*>(cells), kPageBytes));
  EXPECT_EQ(page.cursor.row, 12);
  EXPECT_EQ(page.cursor.column, 5);
  EXPECT_EQ(page.cursor.start_line, 0x26);
  // Exactly the cells and nothing after them, so the length check has to count the cursor too.
  EXPECT_FALSE(decode_page(std::string(kPageBytes, ' '), &page)) << "no cursor";

  std::string path;
  std::vector<std::string> arguments;
  // The empty last argument must survive, and must not be confused with having no arguments, which
  // the next round trip tries.
  ASSERT_TRUE(decode_command(encode_command("/bin/sh", {"sh", "-i", ""}), &path, &arguments));
  EXPECT_EQ(path, "/bin/sh");
  EXPECT_EQ(arguments, (std::vector<std::string>{"sh", "-i", ""}));
  ASSERT_TRUE(decode_command(encode_command("/bin/sh", {}), &path, &arguments));
  EXPECT_TRUE(arguments.empty());
  EXPECT_FALSE(decode_command("", &path, &arguments));

  const auto outcome = decode_shell_outcome(encode_shell_outcome({2, 130}));
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->dos_error, 2);
  EXPECT_EQ(outcome->exit_code, 130);
  // A key takes two bytes. A lone byte gives an empty list and not an error, unlike the other
  // decoders here.
  EXPECT_EQ(decode_keys("\x01"), std::vector<uint16_t>{}) << "half a key is no key";
}

}  // namespace
}  // namespace host
