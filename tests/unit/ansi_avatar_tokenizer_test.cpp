// The ANSI/AVATAR tokenizer's grammar, told by the tokens it hands on: each
// case is door bytes and the tokens as a readable log, and every case must
// give the same log cut at any byte (text runs joined), so a sequence read
// in place and one read byte by byte agree. Two dialects: the standard one
// and one like the local emulator's (short parameters, a command of its own
// held back from the passed bytes, no RIP lines).

#include "host/ansi_avatar_tokenizer.h"

#include <gtest/gtest.h>

#include <string>

namespace host {
namespace {

// Writes the tokens as text: T(...) text, P(...) passed bytes, S<final>
// with the parameters (and, marked, their texts), A<command> with the
// operands, C<introducer> for a dialect's own command, E<byte> for an ESC
// pair, R for a RIP line end.
struct TokenLog {
  // Has to be the dialect of the callbacks that feed this log, since ends_text and the operand
  // counts are read from it; tokens() takes both from the same place.
  const Dialect* dialect;
  std::string log;
  // True while a "T(" is still open. Further text then joins the same run, which is what makes the
  // log independent of where the input was cut.
  bool in_text = false;

  // Printable ASCII stands as it is and any other byte becomes two hex digits in angle brackets,
  // so 0x0D is logged as <0d> and 0x7F as <7f>.
  static std::string shown(const uint8_t* bytes, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i) {
      const uint8_t byte = bytes[i];
      if (byte >= 0x20 && byte < 0x7F) {
        out += static_cast<char>(byte);
      } else {
        static const char kHex[] = "0123456789abcdef";
        out += std::string("<") + kHex[byte >> 4] + kHex[byte & 15] + ">";
      }
    }
    return out;
  }
  // Needed before anything that breaks a run, and once more after the last byte. With no run open
  // it adds nothing.
  void close_text() {
    if (in_text) log += ")";
    in_text = false;
  }

  // Returns how many bytes it took. The first is taken without asking ends_text, so a call with
  // input makes progress even when that byte would end a run; the scan then stops before the next
  // byte that does. The run stays open on return, so "ab\r\ncd" is logged as one T(ab<0d><0a>cd)
  // however many calls bring it.
  static size_t text(void* consumer, const uint8_t* bytes, size_t length) {
    auto& self = *static_cast<TokenLog*>(consumer);
    size_t taken = 0;
    while (taken < length && (taken == 0 || !self.dialect->ends_text(bytes[taken]))) ++taken;
    if (!self.in_text) self.log += "T(";
    self.in_text = true;
    self.log += shown(bytes, taken);
    return taken;
  }
  static void passed(void* consumer, const uint8_t* bytes, size_t length) {
    auto& self = *static_cast<TokenLog*>(consumer);
    self.close_text();
    // Passed bytes are logged one by one: a cut may come between any two.
    for (size_t i = 0; i < length; ++i) self.log += "P" + shown(bytes + i, 1);
  }
  // Does not close the text run itself: the bytes of a sequence are passed on before the sequence
  // is reported, and passed() has closed the run by then. ESC [ 1 ; 33 ; 44 m thus logs its P
  // entries first and Sm[1,33,44] after them. The kKept bound keeps the loop inside the stored
  // parameters when count is larger.
  static void sequence(void* consumer, const ControlSequence& sequence) {
    auto& self = *static_cast<TokenLog*>(consumer);
    self.log += std::string(" S") + static_cast<char>(sequence.final_byte);
    for (int i = 0; i < sequence.count && i < ControlSequence::kKept; ++i) {
      self.log += (i == 0 ? "[" : ",") + std::to_string(sequence.parameters[i]);
    }
    if (sequence.count > 0) self.log += "]";
    if (sequence.private_marker) self.log += "?";
    // Parameter texts are logged just for a dialect that limits parameter length. The standard
    // dialect logs a marked sequence as Sm[5]? with no text, the short one as Sm[0]?'?' with it.
    if (sequence.private_marker && self.dialect->longest_parameter > 0) {
      for (int i = 0; i < sequence.count; ++i) self.log += std::string("'") + sequence.texts[i] + "'";
    }
    self.log += " ";
  }
  // The introducer decides the form. Ctrl-Y carries a character and a count, so 0x19 '-' 0x05
  // gives Y45x5, 45 being the code of '-'. Ctrl-V carries a command number with its operands, and
  // what remains is a command of the dialect's own.
  static void avatar(void* consumer, const AvatarCommand& command) {
    auto& self = *static_cast<TokenLog*>(consumer);
    if (command.introducer == kCtrlY) {
      self.log += " Y" + std::to_string(command.operands[0]) + "x" + std::to_string(command.operands[1]) + " ";
      return;
    }
    // The bytes of a held command never reach passed(), so the open run has to be closed here.
    // Without this, a 0x06 B c would log the command inside the text instead of as T(a) C6[66]
    // T(c).
    if (command.introducer != kCtrlV) {
      self.close_text();
      self.log += " C" + std::to_string(command.introducer);
      for (int i = 0; i < self.dialect->command_operands[command.introducer]; ++i) {
        self.log += (i == 0 ? "[" : ",") + std::to_string(command.operands[i]);
      }
      self.log += "] ";
      return;
    }
    self.log += " A" + std::to_string(command.command);
    // The table counts the fixed operands only; a pattern and its repeat count are logged after
    // them. For a length byte of 0x81 the operand shows as 129 while the pattern is one byte long,
    // which gives A25[129]'a'x2.
    const int count = kAvatarOperandCounts[command.command];
    for (int i = 0; i < count; ++i) self.log += (i == 0 ? "[" : ",") + std::to_string(command.operands[i]);
    if (count > 0) self.log += "]";
    if (command.command == kAvatarRepeatPattern) {
      self.log += "'" + shown(command.pattern, command.pattern_length) + "'x" + std::to_string(command.pattern_count);
    }
    self.log += " ";
  }
  static void rip_line_end(void* consumer) { static_cast<TokenLog*>(consumer)->log += " R "; }
  // Only kShortCallbacks sets this. ESC 7 therefore logs P<1b>P7 with the standard callbacks and
  // the same followed by E7 with the short ones.
  static void escape_pair(void* consumer, uint8_t second) {
    static_cast<TokenLog*>(consumer)->log += " E" + shown(&second, 1) + " ";
  }
};

// The finals acted on here: H, J and m.
constexpr std::array<bool, 256> make_acted_on() {
  // Indexed by the final byte; the braces set the other entries to false. A final such as K is
  // then passed on without an S token.
  std::array<bool, 256> finals{};
  finals['H'] = finals['J'] = finals['m'] = true;
  return finals;
}
// Stands at namespace scope because the constexpr callback tables hold its address, which is a
// constant only for an object with static storage.
constexpr std::array<bool, 256> kActedOn = make_acted_on();

constexpr AnsiAvatarTokenizer::Callbacks kLogCallbacks = {
    .dialect = &kStandardDialect,
    .text = &TokenLog::text,
    .passed = &TokenLog::passed,
    .sequence = &TokenLog::sequence,
    .acted_on = &kActedOn,
    .avatar = &TokenLog::avatar,
    .rip_line_end = &TokenLog::rip_line_end,
};

// The local emulator's choices: Ctrl-F takes an operand that is not
// passed on; parameters are at most 3 digits or "?", 10 of them.
constexpr DialectCommand kHeldCode[] = {{kCtrlF, 1, true}};
// With a limit of 3, ESC [ 1234 is given up at the fourth digit: the 4 is still passed and what
// follows is text. A marker uses up one of the three places, so ?123 fails at its last digit.
// command_count has to match the length of kHeldCode.
constexpr Dialect kShortDialect = make_dialect({
    .commands = kHeldCode,
    .command_count = 1,
    .short_parameter_markers = "?",
    .longest_parameter = 3,
    .most_parameters = 10,
    .rip_lines = false,
});

// rip_line_end stays connected although this dialect reads no RIP lines, so that one recognized by
// mistake would show up as an R in the log.
constexpr AnsiAvatarTokenizer::Callbacks kShortCallbacks = {
    .dialect = &kShortDialect,
    .text = &TokenLog::text,
    .passed = &TokenLog::passed,
    .sequence = &TokenLog::sequence,
    .acted_on = &kActedOn,
    .avatar = &TokenLog::avatar,
    .rip_line_end = &TokenLog::rip_line_end,
    .escape_pair = &TokenLog::escape_pair,
};

// The callbacks are a template argument because feed takes them that way, so they must be objects
// with static storage. The input goes to one tokenizer in two pieces, and whatever it has half
// read at the cut must survive into the second call.
template <const AnsiAvatarTokenizer::Callbacks& callbacks = kLogCallbacks>
std::string tokens(const std::string& door, size_t cut = std::string::npos) {
  AnsiAvatarTokenizer tokenizer;
  // Turned on for both dialects. The short one is expected to ignore it, as its own rip_lines is
  // false: "!|c" stays text there.
  tokenizer.set_rip_lines(true);
  TokenLog log{callbacks.dialect, "", false};
  const auto* bytes = reinterpret_cast<const uint8_t*>(door.data());
  // The default npos becomes the full length, so the first feed gets everything and the second
  // gets zero bytes. Unclamped, the pointer and the remaining length would both be wrong.
  if (cut > door.size()) cut = door.size();
  tokenizer.feed<callbacks>(bytes, cut, &log);
  tokenizer.feed<callbacks>(bytes + cut, door.size() - cut, &log);
  log.close_text();
  return log.log;
}

TEST(AnsiAvatarTokenizer, GrammarOfEachToken) {
  static const struct {
    const char* name;
    // A literal is split where a hex digit follows a hex escape, since "\x1b7" would be read as
    // one long escape. A case holding a zero byte would need an explicit length, as the string
    // ends at the first zero.
    std::string door;
    std::string tokens;
  } cases[] = {
      {"plain text is one run", "ab c", "T(ab c)"},
      {"line ends end a run", "ab\r\ncd", "T(ab<0d><0a>cd)"},
      {"a colour sequence with its numbers", "\x1b[1;33;44mx", "P<1b>P[P1P;P3P3P;P4P4Pm Sm[1,33,44] T(x)"},
      {"empty parameters are -1", "\x1b[;5H", "P<1b>P[P;P5PH SH[-1,5] "},
      {"no parameters", "\x1b[H", "P<1b>P[PH SH "},
      {"numbers stop at 9999", "\x1b[123456H", "P<1b>P[P1P2P3P4P5P6PH SH[9999] "},
      {"a private marker", "\x1b[?25h", "P<1b>P[P?P2P5Ph"},
      {"a private sequence acted on", "\x1b[=5m", "P<1b>P[P=P5Pm Sm[5]? "},
      {"a final not acted on is passed only", "\x1b[2Kx", "P<1b>P[P2PKT(x)"},
      {"a control in place of a final ends it", "\x1b[1\x0cx", "P<1b>P[P1P<0c>T(x)"},
      {"ESC and another byte are a pair", "\x1b" "7x", "P<1b>P7T(x)"},
      {"AVATAR attribute", "\x16\x01\x1bx", "P<16>P<01>P<1b> A1[27] T(x)"},
      {"AVATAR command without operands", "\x16\x05x", "P<16>P<05> A5 T(x)"},
      {"AVATAR move takes an ESC and a line end as operands", "\x16\x08\x1b\x0dx",
       "P<16>P<08>P<1b>P<0d> A8[27,13] T(x)"},
      {"AVATAR pattern", "\x16\x19\x02" "ab\x03x", "P<16>P<19>P<02>PaPbP<03> A25[2]'ab'x3 T(x)"},
      {"a pattern's length is its low 7 bits", "\x16\x19\x81" "a\x02x", "P<16>P<19>P<81>PaP<02> A25[129]'a'x2 T(x)"},
      {"character repeat", "\x19-\x05x", "P<19>P-P<05> Y45x5 T(x)"},
      {"a RIP line", "!|L00\r\nx", "T(!)P|PLP0P0P<0d> R T(<0a>x)"},
      {"a RIP line goes on past an escaped line end", "!|a\\\r\nb\rx", "T(!)P|PaP\\P<0d>P<0a>PbP<0d> R T(x)"},
      {"a ! inside a line is text", "a!|b", "T(a!|b)"},
      {"ESC inside a RIP line is passed", "!|\x1b[2J\n", "T(!)P|P<1b>P[P2PJP<0a> R "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tokens(c.door), c.tokens) << c.name;
    // Runs from 0 up to and including the size, so an empty first piece and an empty second piece
    // are tried too. The four bytes of "ab c" are fed with five different cuts.
    for (size_t cut = 0; cut <= c.door.size(); ++cut) {
      EXPECT_EQ(tokens(c.door, cut), c.tokens) << c.name << ", cut at " << cut;
    }
  }
}

TEST(AnsiAvatarTokenizer, ShortParametersAndHeldCommandsOfADialect) {
  const std::string tail(60, '.');  // enough input left to read a sequence in place unbounded
  // Ten parameters are the limit, but an eleventh may be read as long as the final follows it: 44m
  // still gives Sm with the first ten values. A separator after the eleventh drops the sequence,
  // and the m that comes next is text.
  const struct {
    const char* name;
    std::string door;
    std::string tokens;
  } cases[] = {
      {"colours", "\x1b[1;33;44mx", "P<1b>P[P1P;P3P3P;P4P4Pm Sm[1,33,44] T(x)"},
      {"empty first parameter", "\x1b[;5H", "P<1b>P[P;P5PH SH[-1,5] "},
      {"an empty last one does not count", "\x1b[5;H", "P<1b>P[P5P;PH SH[5] "},
      {"only separators", "\x1b[;;m", "P<1b>P[P;P;Pm Sm[-1,-1] "},
      {"a fourth character drops the sequence", "\x1b[1234mab", "P<1b>P[P1P2P3P4T(mab)"},
      {"a marker counts as a character", "\x1b[?123m", "P<1b>P[P?P1P2P3T(m)"},
      {"an eleventh parameter is read and not kept", "\x1b[1;2;3;4;5;6;7;8;9;10;44m",
       "P<1b>P[P1P;P2P;P3P;P4P;P5P;P6P;P7P;P8P;P9P;P1P0P;P4P4Pm Sm[1,2,3,4,5,6,7,8,9,10] "},
      {"an eleventh separator drops it", "\x1b[1;2;3;4;5;6;7;8;9;10;11;m",
       "P<1b>P[P1P;P2P;P3P;P4P;P5P;P6P;P7P;P8P;P9P;P1P0P;P1P1P;T(m)"},
      {"marked texts count by their leading digits", "\x1b[?9;3?;?33H",
       "P<1b>P[P?P9P;P3P?P;P?P3P3PH SH[0,3,0]?'?9''3?''?33' "},
      {"a marker alone is a parameter", "\x1b[?m", "P<1b>P[P?Pm Sm[0]?'?' "},
      {"an empty parameter beside marked ones has no text", "\x1b[?9;;1H",
       "P<1b>P[P?P9P;P;P1PH SH[0,-1,1]?'?9''''1' "},
      {"another parameter byte ends the sequence", "\x1b[=5m", "P<1b>P[P=T(5m)"},
      {"ESC and another byte are a pair", "\x1b" "7x", "P<1b>P7 E7 T(x)"},
      {"the dialect's command is held back", "a\x06" "Bc", "T(a) C6[66] T(c)"},
      {"its operand may be an ESC", "\x06\x1b[1m", " C6[27] T([1m)"},
      {"the character repeat stays", "\x19-\x05x", "P<19>P-P<05> Y45x5 T(x)"},
      {"line ends and a leading ! are text", "ab\r\n!|c", "T(ab<0d><0a>!|c)"},
      {"a sequence with input to spare", "\x1b[1;2H" + tail, "P<1b>P[P1P;P2PH SH[1,2] T(" + tail + ")"},
      {"a dropped one with input to spare", "\x1b[5555m" + tail, "P<1b>P[P5P5P5P5T(m" + tail + ")"},
  };
  for (const auto& c : cases) {
    // The uncut run gives the tokenizer the most input at once; the cuts below then force it to
    // stop and resume at each place in the same bytes.
    EXPECT_EQ(tokens<kShortCallbacks>(c.door), c.tokens) << c.name;
    for (size_t cut = 0; cut <= c.door.size(); ++cut) {
      EXPECT_EQ(tokens<kShortCallbacks>(c.door, cut), c.tokens) << c.name << ", cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace host
