/*
 * Runs door output through OutputTranslator and compares what a caller's terminal would receive,
 * across two character sets, two terminal profiles, and ANSI known or not known. Most cases go
 * through translated(), which feeds one string to a fresh translator, so no column, saved position
 * or half-read command leaks from one case into the next. Expected glyphs are either spelled out
 * as UTF-8 literals or worked out by utf8_of(). The split test drives a translator directly with
 * two calls, because there the state kept between calls is the thing under test.
 */
#include "host/output_translator.h"

#include <gtest/gtest.h>

#include <string>

#include "host/cp437.h"

namespace host {
namespace {

std::string translated(const std::string& door_bytes, CallerCharset charset,
                       TerminalProfile profile = TerminalProfile::kPc, bool ansi = false) {
  OutputTranslator translator;
  translator.set_charset(charset);
  translator.set_profile(profile);
  translator.set_ansi(ansi);
  std::string wire;
  // The size travels with the data, so a zero byte inside the string is translated too; byte 0x00
  // of the every-byte test depends on it.
  translator.translate(reinterpret_cast<const uint8_t*>(door_bytes.data()), door_bytes.size(), &wire);
  return wire;
}

// utf8_encode fills the buffer while the constructor's arguments are evaluated, and its result
// gives the length, so no terminator is needed. 0xDB is U+2588 and comes out as the three bytes E2
// 96 88.
std::string utf8_of(uint8_t byte) {
  char buffer[4];
  return std::string(buffer, utf8_encode(cp437_to_unicode(byte), buffer));
}

// The bytes a UTF-8 caller gets unchanged when they arrive alone. 0x16, 0x19 and 0x1B open
// commands and pass even with no operand after them, while 0x01 or 0x0B is drawn as a glyph. The
// list is separate from the translator's own rules, so a control added or dropped there fails the
// test.
bool acts_as_control(uint8_t byte) {
  switch (byte) {
    case 0x00: case 0x07: case 0x08: case 0x09: case 0x0A:
    case 0x0C: case 0x0D: case 0x16: case 0x19: case 0x1B:
      return true;
    default:
      return false;
  }
}

// Every byte on its own: controls pass, every other byte is its glyph.
TEST(OutputTranslator, EveryByteToAUtf8Caller) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int value = 0; value < 256; ++value) {
    const auto byte = static_cast<uint8_t>(value);
    const std::string expected = acts_as_control(byte) ? std::string(1, static_cast<char>(byte)) : utf8_of(byte);
    EXPECT_EQ(translated(std::string(1, static_cast<char>(byte)), CallerCharset::kUtf8), expected)
        << "byte 0x" << std::hex << value;
  }
  // The loop takes its expected glyphs from cp437_to_unicode, so an error in that mapping could
  // pass unnoticed; these five are written out by hand.
  EXPECT_EQ(translated("\x01\x7f\xb3\xdb\xe1", CallerCharset::kUtf8), "☺⌂│█ß");
}

TEST(OutputTranslator, Cp437CallerOnAPcTerminalGetsEveryByteAsItIs) {
  std::string all;
  for (int value = 0; value < 256; ++value) all.push_back(static_cast<char>(value));
  // The tail adds whole commands and a RIP line but no ESC[2J, which gains a home sequence even on
  // this profile. ANSI stays off, since with it on the form feed among the 256 bytes would be
  // rewritten.
  all += "\x1b[1;33m\x16\x01\xb3\x19\xdb\x05!|L00\xb3\r\n";
  EXPECT_EQ(translated(all, CallerCharset::kCp437), all);
}

// Commands and their operands reach the caller byte for byte; the text
// around them is translated.
TEST(OutputTranslator, ControlsAndOperandsPassToAUtf8Caller) {
  // In most rows a glyph byte follows the command, and its translation shows that the operands
  // ended in the right place. In the pattern repeat, length 2 takes B3 and C4, 05 is the count,
  // and CD is text again; with length 0x81 only B3 belongs to the pattern. Literals such as "\x1b"
  // "7" are split because a hex escape would swallow the digit after it.
  static const struct {
    const char* name;
    std::string door;
    std::string wire;
  } cases[] = {
      {"colour sequence", "\x1b[0;1;33;44m\xdb", "\x1b[0;1;33;44m█"},
      {"ESC and one byte", "\x1b" "7\xb0", "\x1b" "7░"},
      {"sequence with a private marker", "\x1b[?25l\xb1", "\x1b[?25l▒"},
      {"AVATAR attribute operand", std::string("\x16\x01\xb3\xb3", 4), std::string("\x16\x01\xb3", 3) + "│"},
      {"AVATAR move operands", "\x16\x08\x0c\x1b\xc4", "\x16\x08\x0c\x1b─"},
      {"AVATAR repeat", "\x19\xdb\x50\xdc", "\x19\xdb\x50▄"},
      {"AVATAR pattern repeat", "\x16\x19\x02\xb3\xc4\x05\xcd", "\x16\x19\x02\xb3\xc4\x05═"},
      // The length's low 7 bits count, as the local emulator counts them.
      {"AVATAR pattern of length 0x81", "\x16\x19\x81\xb3\x05\xcd", "\x16\x19\x81\xb3\x05═"},
      {"AVATAR fill area", "\x16\x0d\x1f\xb0\x03\x04\xb0", "\x16\x0d\x1f\xb0\x03\x04░"},
      {"RIPscrip line", "!|c0F\xb3\r\n\xb3", "!|c0F\xb3\r\n│"},
      {"RIPscrip line continued", "!|L\\\r\n\xb3\r\n\xb3", "!|L\\\r\n\xb3\r\n│"},
      {"a ! inside a line is text", "a!|\xb3", "a!|│"},
      {"Ctrl-A, Ctrl-F and Ctrl-K drawn", "\x01\x06\x0b", "☺♠♂"},
      {"the line controls", "\r\n\b\t\a", "\r\n\b\t\a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(translated(c.door, CallerCharset::kUtf8), c.wire) << c.name;
  }
}

// A sequence, an AVATAR command or a RIP line split anywhere resumes.
TEST(OutputTranslator, SplitAtEveryByte) {
  // Holds glyphs, an escape sequence, three AVATAR commands, a RIP line, a form feed and a clear,
  // so the moving split falls inside each kind in turn.
  const std::string door =
      "\xc9\xcd\xbb\x1b[1;37;44m\x16\x01\x1f\xb3\x16\x19\x02\xb3\xc4\x03\x19\xdb\x04\r\n!|L\xb3\r\n\xba\x0c\x1b[2J\xdb";
  for (auto profile : {TerminalProfile::kPc, TerminalProfile::kModern}) {
    const std::string whole = translated(door, CallerCharset::kUtf8, profile);
    // Both ends are included: at 0 and at door.size() one of the two calls gets no bytes, and that
    // must change nothing.
    for (size_t split = 0; split <= door.size(); ++split) {
      OutputTranslator translator;
      translator.set_charset(CallerCharset::kUtf8);
      translator.set_profile(profile);
      std::string wire;
      const auto* bytes = reinterpret_cast<const uint8_t*>(door.data());
      translator.translate(bytes, split, &wire);
      // The second call adds to what the first left in wire, so the two parts together must equal
      // the unsplit result.
      translator.translate(bytes + split, door.size() - split, &wire);
      EXPECT_EQ(wire, whole) << "split at " << split;
    }
  }
}

TEST(OutputTranslator, ModernTerminalClearsHomesAndWrapsAsAPc) {
  const std::string full_line(80, 'x');
  // The translator sends its own line break as soon as column 80 is filled, on top of any the door
  // sends, so 80 glyphs and "\r\n" give two breaks. Most later rows steer the cursor to column 79,
  // where "a" fills 79 and "b" fills 80, and the break proves the column was followed. In the
  // backspace row the break leaves column 1, ESC[79C reaches 80 and \b goes back to 79.
  static const struct {
    const char* name;
    std::string door;
    std::string wire;
  } cases[] = {
      {"form feed clears from the top", "a\x0c" "b", "a\x1b[H\x1b[2Jb"},
      {"ESC[2J homes", "\x1b[2J", "\x1b[2J\x1b[H"},
      {"other erases do not home", "\x1b[J\x1b[1J\x1b[K", "\x1b[J\x1b[1J\x1b[K"},
      {"a glyph in column 80 moves to the next line", full_line + "\r\n", full_line + "\r\n\r\n"},
      {"79 glyphs do not", std::string(79, 'x') + "\r\n", std::string(79, 'x') + "\r\n"},
      {"the column follows cursor moves", "\x1b[5;79Hab", "\x1b[5;79Hab\r\n"},
      {"and carriage returns", std::string(40, 'x') + "\r" + std::string(79, 'y'),
       std::string(40, 'x') + "\r" + std::string(79, 'y')},
      {"and cursor right", "\x1b[78Cab", "\x1b[78Cab\r\n"},
      {"and saved positions", "\x1b[1;79H\x1b[s\r\x1b[uab", "\x1b[1;79H\x1b[s\r\x1b[uab\r\n"},
      {"colour codes take no column", std::string(79, 'x') + "\x1b[1;31mab", std::string(79, 'x') + "\x1b[1;31ma\r\nb"},
      {"a colour code after column 80 follows the line break", full_line + "\x1b[0mb",
       full_line + "\r\n\x1b[0mb"},
      {"and backspace", std::string(80, 'x') + "\x1b[79C\bab", std::string(80, 'x') + "\r\n\x1b[79C\bab\r\n"},
      {"and AVATAR moves", "\x16\x08\x01\x4f\x16\x05\x16\x06" "ab", "\x16\x08\x01\x4f\x16\x05\x16\x06" "ab\r\n"},
      {"and character repeats", "\x19-\x4e" "ab", "\x19-\x4e" "ab\r\n"},
      // A pattern's bytes are no repeat count (its column is not followed).
      {"a pattern's bytes move nothing", "\x16\x19\x02\x78\x4f\x01" "ab", "\x16\x19\x02\x78\x4f\x01" "ab"},
  };
  for (const auto& c : cases) {
    // The code page 437 charset leaves glyph bytes alone, so every difference in the result comes
    // from the profile.
    EXPECT_EQ(translated(c.door, CallerCharset::kCp437, TerminalProfile::kModern), c.wire) << c.name;
  }
}

// What looks like a PC terminal may be xterm behind a BBS that converts for
// it, so a clear homes the cursor there too; nothing else changes.
TEST(OutputTranslator, PcTerminalGetsAClearThatHomes) {
  const std::string full_line(80, '\xdb');
  // Only a real clear may be rewritten. In the AVATAR row the pattern length 4 covers ESC, [, 2
  // and J, and the later 0x0C is the character to repeat three times, so both stay as they are.
  // The full line gets no added break here, unlike on the modern profile.
  static const struct {
    const char* name;
    std::string door;
    std::string wire;       // to a terminal the door knows nothing of
    std::string ansi_wire;  // to one that takes ANSI
  } cases[] = {
      {"ESC[2J homes", "\x1b[40m\x1b[2J\x1b[0;1;34m\xda", "\x1b[40m\x1b[2J\x1b[H\x1b[0;1;34m\xda",
       "\x1b[40m\x1b[2J\x1b[H\x1b[0;1;34m\xda"},
      {"other erases do not home", "\x1b[J\x1b[1J\x1b[K\x1b[0J", "\x1b[J\x1b[1J\x1b[K\x1b[0J",
       "\x1b[J\x1b[1J\x1b[K\x1b[0J"},
      {"a private ESC[?2J is no clear", "\x1b[?2J", "\x1b[?2J", "\x1b[?2J"},
      {"a form feed clears from the top where ANSI is known", "a\x0c" "b", "a\x0c" "b", "a\x1b[H\x1b[2Jb"},
      {"a RIP line keeps its bytes", "!|*!|w0000270M12\x0c\x1b[2J\r\n", "!|*!|w0000270M12\x0c\x1b[2J\r\n",
       "!|*!|w0000270M12\x0c\x1b[2J\r\n"},
      {"AVATAR operands are no clear", "\x16\x19\x04\x1b[2J\x02\x19\x0c\x03",
       "\x16\x19\x04\x1b[2J\x02\x19\x0c\x03", "\x16\x19\x04\x1b[2J\x02\x19\x0c\x03"},
      {"a full line wraps by itself", full_line + "\r\n", full_line + "\r\n", full_line + "\r\n"},
  };
  // Each row runs twice, with ANSI unknown and then known; the form feed row is the one where the
  // two results differ.
  for (const auto& c : cases) {
    EXPECT_EQ(translated(c.door, CallerCharset::kCp437), c.wire) << c.name;
    EXPECT_EQ(translated(c.door, CallerCharset::kCp437, TerminalProfile::kPc, true), c.ansi_wire) << c.name;
  }
}

}  // namespace
}  // namespace host
