/*
 * Checks the telnet layer byte for byte: client bytes go through TelnetFilter::receive, which
 * leaves the caller's data in the buffer and appends negotiation answers to a reply vector, and
 * door output goes through escape, whose result depends on the options agreed so far. Whether
 * greet() ran first matters, because a client's DO or WILL then counts as the answer to our
 * request instead of a request of its own. TelnetOutputTracker is tested on the outgoing side: fed
 * the bytes already sent, it tells how many queued ones must still follow to complete a started
 * sequence.
 */
#include "host/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

using namespace std::string_literals;

// Makes a string of the whole vector, embedded NULs included, so that EXPECT_EQ compares and
// prints raw telnet bytes.
std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// In order: WILL ECHO, WILL SGA, DO SGA, WILL BINARY, DO BINARY, DO NAWS, DO TTYPE. The s suffix
// is needed because BINARY is option 0: without it the string would end at the first NUL, after 11
// bytes.
const std::string kGreeting =
    "\xff\xfb\x01\xff\xfb\x03\xff\xfd\x03\xff\xfb\x00\xff\xfd\x00\xff\xfd\x1f\xff\xfd\x18"s;

// Each script is pushed read by read, filtered in place as a line does it.
struct Script {
  const char* name;
  // When true, greet() runs first and its output is dropped, so replies holds only what the reads
  // caused.
  bool greeted;
  // One receive() call per element; a sequence cut between two elements tests the state the filter
  // carries over.
  std::vector<std::string> reads;
  // The data left over from all reads, joined.
  std::string data;
  std::string replies;
};

TEST(TelnetFilter, ByteScripts) {
  // Literals such as "\xff" "b" are split because a hex escape takes in every hex digit that
  // follows, and b is one. Literals with a NUL inside need the s suffix. In "WILL split in three"
  // the reads a FF, FB, 01 b give the data ab and the one reply FF FE 01, DONT ECHO.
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
      {"WILL NEW-ENVIRON refused once", false, {"\xff\xfb\x27", "\xff\xfb\x27"}, "", "\xff\xfe\x27"},
      {"WILL NAWS fresh is agreed", false, {"\xff\xfb\x1f"}, "", "\xff\xfd\x1f"},
      {"WILL TTYPE after greeting asks for the type", true, {"\xff\xfb\x18"}, "", "\xff\xfa\x18\x01\xff\xf0"},
      {"WILL TTYPE fresh agrees and asks", false, {"\xff\xfb\x18"}, "", "\xff\xfd\x18\xff\xfa\x18\x01\xff\xf0"},
      {"WONT BINARY refuses our request quietly", true, {"\xff\xfc\x00\xff\xfe\x00"s}, "", ""},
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
    // A new filter per script, so neither option states nor a pending CR or IAC reach the next
    // case.
    TelnetFilter filter;
    std::vector<uint8_t> replies;
    if (script.greeted) {
      filter.greet(&replies);
      replies.clear();
    }
    std::string data;
    for (const std::string& chunk : script.reads) {
      // A copy, because receive writes its output over its input.
      std::vector<uint8_t> buffer(chunk.begin(), chunk.end());
      // Input and output are the same buffer, which works only while the filter never writes ahead
      // of what it has read. The replies pile up over the reads, so an answer sent twice shows in
      // the final comparison.
      const size_t count = filter.receive(buffer.data(), buffer.size(), buffer.data(), &replies);
      // Fatal on purpose: a larger count would make the append below run past the end of the
      // buffer.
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
  // DO ECHO, DO SGA, WILL SGA, DO BINARY and WILL BINARY: the client agrees to five of the seven
  // requests and leaves NAWS and TTYPE open.
  uint8_t answers[] = {0xff, 0xfd, 0x01, 0xff, 0xfd, 0x03, 0xff, 0xfb, 0x03, 0xff, 0xfd, 0x00, 0xff, 0xfb, 0x00};
  replies.clear();
  EXPECT_EQ(filter.receive(answers, sizeof answers, answers, &replies), 0u);
  EXPECT_TRUE(replies.empty());
  // Local options are ours, switched on by the client's DO; remote ones are the client's, switched
  // on by its WILL.
  EXPECT_TRUE(filter.local_enabled(telnet::kEcho));
  EXPECT_TRUE(filter.local_enabled(telnet::kSuppressGoAhead));
  EXPECT_TRUE(filter.remote_enabled(telnet::kSuppressGoAhead));
  EXPECT_TRUE(filter.local_enabled(telnet::kBinary));
  EXPECT_TRUE(filter.remote_enabled(telnet::kBinary));
  // A second greeting asks for nothing that is already on.
  filter.greet(&replies);
  // NAWS and TTYPE are still unanswered here, so a request in flight is not repeated either.
  EXPECT_TRUE(replies.empty());
}

std::string escaped(const TelnetFilter& filter, const std::string& data) {
  std::vector<uint8_t> wire;
  filter.escape(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &wire);
  return text(wire);
}

// Pushes a script into a greeted filter; returns the replies.
std::string push(TelnetFilter* filter, const std::string& bytes) {
  // The data that receive leaves in this buffer is dropped; scripts pushed this way matter for
  // their replies and for the state they leave in the filter.
  std::vector<uint8_t> buffer(bytes.begin(), bytes.end());
  std::vector<uint8_t> replies;
  filter->receive(buffer.data(), buffer.size(), buffer.data(), &replies);
  return text(replies);
}

TEST(TelnetFilter, EscapeDoublesIacAndSendsBareCrAsCrNulOutsideBinary) {
  TelnetFilter filter;  // binary is off until the client agrees
  EXPECT_EQ(escaped(filter, "a\xff" "b\xff\xff"), "a\xff\xff" "b\xff\xff\xff\xff");
  // The CR before LF stays as it is, the one before c gets a NUL, and so does the last one, since
  // no LF follows it within the call.
  EXPECT_EQ(escaped(filter, "a\r\nb\rc\r"), "a\r\nb\r\0c\r\0"s);
  std::vector<uint8_t> greeting;
  filter.greet(&greeting);
  push(&filter, "\xff\xfd\x00"s);  // DO BINARY: our side is binary
  // In binary mode a CR goes out alone, but 0xFF is still doubled, because IAC keeps its meaning
  // there.
  EXPECT_EQ(escaped(filter, "b\rc\r\xff"), "b\rc\r\xff\xff");
  push(&filter, "\xff\xfe\x00"s);  // DONT BINARY: text mode again
  EXPECT_EQ(escaped(filter, "b\rc"), "b\r\0c"s);
}

// Long output with 0xFF, bare CRs and CR LF at every kind of place, both
// modes: what a byte-by-byte escape makes; and a tracker told of the wire
// at once stands where one told byte by byte does, wherever it is cut.
TEST(TelnetFilter, EscapeOfLongOutputMatchesTheByteRule) {
  std::string data;
  for (int i = 0; i < 5000; ++i) {
    static const char* const kPieces[] = {"abc", "\xff", "\r\n", "\r", "\xff\xff", "\r\xff", "x\r\r\n", ""};
    // Within 13 steps the index falls by one modulo 8, so all the pieces come up; at each 13th
    // step the extra one makes a piece follow itself, as i = 12 and i = 13 both give 4.
    data += kPieces[(i * 7 + i / 13) % 8];
  }
  data += "\r";  // a bare CR as the last byte
  // Shared by both passes, so text mode must come first: the second pass switches this same filter
  // to binary.
  TelnetFilter filter;
  for (bool binary : {false, true}) {
    if (binary) {
      std::vector<uint8_t> greeting;
      filter.greet(&greeting);
      push(&filter, "\xff\xfd\x00"s);  // DO BINARY
    }
    std::string expected;
    for (size_t i = 0; i < data.size(); ++i) {
      expected += data[i];
      if (data[i] == '\xff') expected += '\xff';
      // Looks at the next byte of data, not of the wire, and counts a CR at the very end as bare.
      if (!binary && data[i] == '\r' && (i + 1 == data.size() || data[i + 1] != '\n')) expected += '\0';
    }
    const std::string wire = escaped(filter, data);
    EXPECT_EQ(wire, expected) << (binary ? "binary" : "text");
    const auto* bytes = reinterpret_cast<const uint8_t*>(wire.data());
    TelnetOutputTracker byte_by_byte;
    for (size_t cut = 1; cut < wire.size(); ++cut) {
      // After this call the tracker has seen exactly the first cut bytes, the same prefix that
      // at_once gets in one piece.
      byte_by_byte.sent(bytes + cut - 1, 1);
      // Each comparison feeds the prefix again from byte 0, so testing all cuts would take
      // quadratic time. Every 97th cut is tested, and below 400 also those right after an 0xFF,
      // where a sequence may be half sent.
      if (cut % 97 != 0 && !(cut < 400 && bytes[cut - 1] == 0xFF)) continue;
      TelnetOutputTracker at_once;
      at_once.sent(bytes, cut);
      EXPECT_EQ(at_once.unfinished(bytes + cut, wire.size() - cut),
                byte_by_byte.unfinished(bytes + cut, wire.size() - cut))
          << cut;
    }
  }
}

TEST(TelnetFilter, WindowSizeAndTerminalTypeReports) {
  // A report counts only after the client's WILL for that option; the rows that start with WONT
  // (FC) expect nothing. Sizes are two bytes each, high byte first: 00 84 00 32 is 132 by 50, and
  // FF FF inside stands for a single 255. In a TTYPE report the byte after the option must be 0;
  // control characters are dropped from the name, so ESC goes and [2J stays.
  static const struct {
    const char* name;
    std::vector<std::string> reads;
    uint16_t columns, rows;
    const char* type;
  } cases[] = {
      {"NAWS 80x25", {"\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0"s}, 80, 25, ""},
      {"NAWS split at every part", {"\xff\xfb\x1f\xff"s, "\xfa"s, "\x1f\x00"s, "\x84\x00"s, "\x32\xff"s, "\xf0"s}, 132, 50, ""},
      {"NAWS with an escaped 255", {"\xff\xfb\x1f\xff\xfa\x1f\x00\xff\xff\x00\x19\xff\xf0"s}, 255, 25, ""},
      {"NAWS too short", {"\xff\xfb\x1f\xff\xfa\x1f\x00\x50\xff\xf0"s}, 0, 0, ""},
      {"NAWS the client never agreed to", {"\xff\xfc\x1f\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0"s}, 0, 0, ""},
      {"TTYPE", {"\xff\xfb\x18"s, "\xff\xfa\x18\x00xterm-256color\xff\xf0"s}, 0, 0, "xterm-256color"},
      {"TTYPE split", {"\xff\xfb\x18\xff\xfa\x18\x00SYNC"s, "TERM\xff"s, "\xf0"s}, 0, 0, "SYNCTERM"},
      {"TTYPE with controls in the name", {"\xff\xfb\x18\xff\xfa\x18\x00" "an\x1b[2Jsi\xff\xf0"s}, 0, 0, "an[2Jsi"},
      {"TTYPE too long is cut", {"\xff\xfb\x18\xff\xfa\x18\x00"s + std::string(100, 'x') + "\xff\xf0"}, 0, 0,
       "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
      {"TTYPE SEND from the client is not a report", {"\xff\xfb\x18\xff\xfa\x18\x01\xff\xf0"s}, 0, 0, ""},
      {"TTYPE refused", {"\xff\xfc\x18\xff\xfa\x18\x00vt100\xff\xf0"s}, 0, 0, ""},
  };
  for (const auto& c : cases) {
    TelnetFilter filter;
    std::vector<uint8_t> greeting;
    // Sends our DO NAWS and DO TTYPE, which the WILL or WONT in each script then answers.
    filter.greet(&greeting);
    for (const std::string& chunk : c.reads) push(&filter, chunk);
    EXPECT_EQ(filter.window_columns(), c.columns) << c.name;
    EXPECT_EQ(filter.window_rows(), c.rows) << c.name;
    EXPECT_STREQ(filter.terminal_type(), c.type) << c.name;
  }
}

// A client that flips an option answers for its first change each way;
// after that the option stays off and nothing more is sent.
TEST(TelnetFilter, FlappingOptionIsAnsweredOnce) {
  TelnetFilter filter;
  std::vector<uint8_t> greeting;
  filter.greet(&greeting);
  EXPECT_EQ(push(&filter, "\xff\xfb\x00"s), "") << "the answer to our DO BINARY";
  EXPECT_EQ(push(&filter, "\xff\xfc\x00"s), "\xff\xfe\x00"s);
  EXPECT_EQ(push(&filter, "\xff\xfb\x00"s), "\xff\xfd\x00"s);
  std::string flood;
  // Each round is WONT BINARY, then WILL BINARY. The flood ends on a WILL, yet the option must be
  // off afterwards, and 60000 bytes of input must add no reply.
  for (int i = 0; i < 10000; ++i) flood += "\xff\xfc\x00\xff\xfb\x00"s;
  EXPECT_EQ(push(&filter, flood), "");
  EXPECT_FALSE(filter.remote_enabled(telnet::kBinary));
  // The same holds for our side of it, and other options keep working.
  EXPECT_EQ(push(&filter, "\xff\xfd\x00\xff\xfe\x00\xff\xfd\x00\xff\xfe\x00\xff\xfd\x00"s),
            "\xff\xfc\x00\xff\xfb\x00"s);
  // Answers the WILL ECHO of the greeting, so silence is right, and the option still comes on.
  EXPECT_EQ(push(&filter, "\xff\xfd\x01"s), "");
  EXPECT_TRUE(filter.local_enabled(telnet::kEcho));
}

TEST(TelnetOutputTracker, KnowsWhatFinishesTheSequenceInFlight) {
  static const struct {
    const char* name;
    std::string sent;
    std::string queued;
    // How many bytes at the front of queued complete what sent began, never more than are queued.
    // After FF, the queue FB 01 z gives 2, the verb and the option; with only FB queued it gives
    // 1. A sequence that begins in the queue itself counts 0.
    size_t unfinished;
  } cases[] = {
      {"data only", "abc", "\xff\xff", 0},
      {"half an escaped 0xFF", "x\xff", "\xff" "y", 1},
      {"IAC of a negotiation", "\xff", "\xfb\x01z", 2},
      {"IAC and verb", "\xff\xfb", "\x01z", 1},
      {"complete negotiation", "\xff\xfb\x01", "z", 0},
      {"queue shorter than needed", "\xff", "\xfb", 1},
      {"inside our subnegotiation", "\xff\xfa\x18", "\x01\xff\xf0z", 3},
      {"at its closing IAC", "\xff\xfa\x18\x01\xff", "\xf0z", 1},
      {"after it", "\xff\xfa\x18\x01\xff\xf0", "z", 0},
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
