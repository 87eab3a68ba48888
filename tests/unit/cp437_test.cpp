#include "host/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace host {
namespace {

TEST(Cp437, GlyphsOfBytes) {
  // The two Unicode columns part only at 0xFF, where the true mapping and what is drawn differ.
  static const struct {
    uint8_t byte;
    char32_t unicode;
    char32_t shown;
  } cases[] = {
      {0x00, U' ', U' '},      {0x01, U'☺', U'☺'}, {0x07, U'•', U'•'}, {0x0F, U'☼', U'☼'},
      {0x1F, U'▼', U'▼'},      {0x20, U' ', U' '}, {0x41, U'A', U'A'}, {0x7F, U'⌂', U'⌂'},
      {0x80, U'Ç', U'Ç'},      {0x9E, U'₧', U'₧'}, {0xB3, U'│', U'│'}, {0xBA, U'║', U'║'},
      {0xC4, U'─', U'─'},      {0xD6, U'╓', U'╓'}, {0xBD, U'╜', U'╜'}, {0xDB, U'█', U'█'},
      {0xE1, U'ß', U'ß'},      {0xE6, U'µ', U'µ'}, {0xFE, U'■', U'■'},
      {0xFF, U'\u00A0', U' '},  // a no-break space, drawn as a plain blank
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp437_to_unicode(c.byte), c.unicode) << "byte " << int(c.byte);
    EXPECT_EQ(cp437_display(c.byte), c.shown) << "byte " << int(c.byte);
  }
}

// Every glyph is distinct, so a typed character maps back to one byte.
TEST(Cp437, TypedCharactersMapBack) {
  std::set<char32_t> seen;
  // Begins at 1 because byte 0 maps to the same blank as 0x20 and would count as a duplicate.
  for (int byte = 0x01; byte <= 0xFF; ++byte) {
    EXPECT_TRUE(seen.insert(cp437_to_unicode(static_cast<uint8_t>(byte))).second) << "duplicate at " << byte;
  }
  // The way back starts at 0x20: glyphs of the control bytes, such as the smiley of 0x01, must not
  // turn into control keys when typed. The house of 0x7F is left out for the same reason.
  for (int byte = 0x20; byte <= 0xFF; ++byte) {
    if (byte == 0x7F) continue;
    uint8_t back = 0;
    ASSERT_TRUE(cp437_from_unicode(cp437_to_unicode(static_cast<uint8_t>(byte)), &back)) << byte;
    EXPECT_EQ(back, byte);
  }
  static const struct {
    const char* name;
    char32_t typed;
  } not_keys[] = {{"euro sign", U'€'}, {"smiley is no Ctrl-A", U'☺'}, {"house", U'⌂'}, {"NUL", 0}};
  for (const auto& c : not_keys) {
    uint8_t byte = 0;
    EXPECT_FALSE(cp437_from_unicode(c.typed, &byte)) << c.name;
  }
}

TEST(Cp437, StandInsForPlainTerminals) {
  // The acs column is the letter that selects a glyph in the VT100 line-drawing set, with 0 where
  // there is none. Double lines fall back to single ones: 0xBA and 0xB3 both give 'x'.
  static const struct {
    uint8_t byte;
    char ascii;
    char acs;
  } cases[] = {
      {'A', 'A', 0},   {0x01, 'o', 0},   {0x04, '*', '`'}, {0x82, 'e', 0},   {0xB3, '|', 'x'},
      {0xBA, '|', 'x'}, {0xC4, '-', 'q'}, {0xCD, '=', 'q'}, {0xDA, '+', 'l'}, {0xD6, '+', 'l'},
      {0xBD, '+', 'j'}, {0xDB, '#', '0'}, {0xE1, 'B', 0},   {0xF1, '+', 'g'}, {0xFF, ' ', 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp437_ascii(c.byte), c.ascii) << "byte " << int(c.byte);
    EXPECT_EQ(cp437_acs(c.byte), c.acs) << "byte " << int(c.byte);
  }
  const std::string vt100_letters = "`afghijklmnopqrstuvwxyz{|}~,+-.0";
  for (int byte = 0; byte < 256; ++byte) {
    const char ascii = cp437_ascii(static_cast<uint8_t>(byte));
    EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << "byte " << byte;
    const char acs = cp437_acs(static_cast<uint8_t>(byte));
    // Zero is allowed separately, since it is not among the letters and find() would report it
    // missing.
    EXPECT_TRUE(acs == 0 || vt100_letters.find(acs) != std::string::npos) << "byte " << byte;
  }
}

TEST(Cp437, Utf8Encoding) {
  static const struct {
    char32_t code_point;
    const char* bytes;
  } cases[] = {
      {U'A', "A"},   {U'é', "\xC3\xA9"},  {U'│', "\xE2\x94\x82"}, {U'\U0001F600', "\xF0\x9F\x98\x80"},
      {0xD800, ""},  // a surrogate is no character
      {0x110000, ""},
  };
  for (const auto& c : cases) {
    // The encoder returns a byte count, from which the string is built, so no terminating zero is
    // needed in the four-byte buffer. U+00E9 gives the two bytes C3 A9; a surrogate or a value
    // above 0x10FFFF gives a count of 0 and so an empty string.
    char buffer[4];
    EXPECT_EQ(std::string(buffer, utf8_encode(c.code_point, buffer)), c.bytes) << "U+" << std::hex << static_cast<uint32_t>(c.code_point);
  }
}

}  // namespace
}  // namespace host
