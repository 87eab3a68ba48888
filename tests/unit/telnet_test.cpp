#include "host/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

using namespace std::string_literals;

std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

const std::string kGreeting = "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03"s;

// Each script is pushed read by read, filtered in place as a line does it.
struct Script {
  const char* name;
  bool greeted;
  std::vector<std::string> reads;
  std::string data;
  std::string replies;
};

TEST(TelnetFilter, ByteScripts) {
  static const Script cases[] = {
      {"plain data", false, {"abc"}, "abc", ""},
      {"IAC IAC is 0xFF", false, {"a\xff\xff" "b"}, "a\xff" "b", ""},
      {"IAC IAC split", false, {"\xff", "\xff"}, "\xff", ""},
      {"NOP and AYT leave", false, {"a\xff\xf1" "b\xff\xf6"}, "ab", ""},
      {"WILL split in three", false, {"a\xff", "\xfb", "\x01" "b"}, "ab", "\xff\xfe\x01"},
      {"subnegotiation", false, {"x\xff\xfa\x18\x00VT100\xff\xf0y"s}, "xy", ""},
      {"escaped 0xFF in subnegotiation", false, {"\xff\xfa\x18\xff\xff\xff\xf0z"}, "z", ""},
      {"subnegotiation split", false, {"\xff\xfa\x1f\x00"s, "\x50\x00\x18\xff"s, "\xf0q"}, "q", ""},
      {"unclosed subnegotiation ends at a command", false, {"\xff\xfa\x18" "abc\xff\xfd\x01z"}, "z",
       "\xff\xfb\x01"},
      {"DO ECHO fresh is agreed", false, {"\xff\xfd\x01"}, "", "\xff\xfb\x01"},
      {"DO ECHO twice answered once", false, {"\xff\xfd\x01\xff\xfd\x01"}, "", "\xff\xfb\x01"},
      {"DO ECHO after greeting is the answer", true, {"\xff\xfd\x01"}, "", ""},
      {"DONT ECHO once on", true, {"\xff\xfd\x01\xff\xfe\x01"}, "", "\xff\xfc\x01"},
      {"WONT SGA refuses our request quietly", true, {"\xff\xfc\x03"}, "", ""},
      {"WILL SGA fresh is agreed", false, {"\xff\xfb\x03"}, "", "\xff\xfd\x03"},
      {"WILL SGA after greeting is the answer", true, {"\xff\xfb\x03"}, "", ""},
      {"WILL ECHO from the client refused", false, {"\xff\xfb\x01"}, "", "\xff\xfe\x01"},
      {"WILL NAWS refused once", false, {"\xff\xfb\x1f", "\xff\xfb\x1f"}, "", "\xff\xfe\x1f"},
      {"DO TTYPE refused once", false, {"\xff\xfd\x18\xff\xfd\x18"}, "", "\xff\xfc\x18"},
      {"DONT for an option that is off", false, {"\xff\xfe\x05"}, "", ""},
      {"binary accepted both ways", false, {"\xff\xfd\x00\xff\xfb\x00"s}, "", "\xff\xfb\x00\xff\xfd\x00"s},
      {"CR NUL is CR", false, {"a\r\0b"s}, "a\rb", ""},
      {"CR LF is CR", false, {"a\r\nb"}, "a\rb", ""},
      {"CR and LF split", false, {"a\r", "\nb"}, "a\rb", ""},
      {"only one byte after CR goes", false, {"\r\0\0"s, "\r\r\n"}, "\r\0\r\r"s, ""},
      {"LF alone stays", false, {"a\nb"}, "a\nb", ""},
      {"0xFF after CR resets CR", false, {"\r\xff\xff\n"}, "\r\xff\n", ""},
  };
  for (const Script& script : cases) {
    TelnetFilter filter;
    std::vector<uint8_t> replies;
    if (script.greeted) {
      filter.greet(&replies);
      replies.clear();
    }
    std::string data;
    for (const std::string& chunk : script.reads) {
      std::vector<uint8_t> buffer(chunk.begin(), chunk.end());
      const size_t count = filter.receive(buffer.data(), buffer.size(), buffer.data(), &replies);
      ASSERT_LE(count, buffer.size()) << script.name;
      data.append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
    }
    EXPECT_EQ(data, script.data) << script.name;
    EXPECT_EQ(text(replies), script.replies) << script.name;
  }
}

TEST(TelnetFilter, GreetingAsksForCharacterMode) {
  TelnetFilter filter;
  std::vector<uint8_t> replies;
  filter.greet(&replies);
  EXPECT_EQ(text(replies), kGreeting);
  uint8_t answers[] = {0xff, 0xfd, 0x01, 0xff, 0xfd, 0x03, 0xff, 0xfb, 0x03};
  replies.clear();
  EXPECT_EQ(filter.receive(answers, sizeof answers, answers, &replies), 0u);
  EXPECT_TRUE(replies.empty());
  EXPECT_TRUE(filter.local_enabled(telnet::kEcho));
  EXPECT_TRUE(filter.local_enabled(telnet::kSuppressGoAhead));
  EXPECT_TRUE(filter.remote_enabled(telnet::kSuppressGoAhead));
  // A second greeting asks for nothing that is already on.
  filter.greet(&replies);
  EXPECT_TRUE(replies.empty());
}

TEST(TelnetFilter, EscapeDoublesIac) {
  const std::string data = "a\xff" "b\xff\xff";
  std::vector<uint8_t> wire;
  TelnetFilter::escape(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &wire);
  EXPECT_EQ(text(wire), "a\xff\xff" "b\xff\xff\xff\xff");
}

TEST(TelnetOutputTracker, KnowsWhatFinishesTheSequenceInFlight) {
  static const struct {
    const char* name;
    std::string sent;
    std::string queued;
    size_t unfinished;
  } cases[] = {
      {"data only", "abc", "\xff\xff", 0},
      {"half an escaped 0xFF", "x\xff", "\xff" "y", 1},
      {"IAC of a negotiation", "\xff", "\xfb\x01z", 2},
      {"IAC and verb", "\xff\xfb", "\x01z", 1},
      {"complete negotiation", "\xff\xfb\x01", "z", 0},
      {"queue shorter than needed", "\xff", "\xfb", 1},
  };
  for (const auto& c : cases) {
    TelnetOutputTracker tracker;
    tracker.sent(reinterpret_cast<const uint8_t*>(c.sent.data()), c.sent.size());
    EXPECT_EQ(tracker.unfinished(reinterpret_cast<const uint8_t*>(c.queued.data()), c.queued.size()), c.unfinished)
        << c.name;
  }
}

}  // namespace
}  // namespace host
