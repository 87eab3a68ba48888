/*
 * Checks how Utf8InputDecoder turns typed UTF-8 into CP437 keys, with '?' for a character that has
 * no key and for malformed input. The table test sends each string through decoded(), which makes
 * one call on a new decoder. The split test takes that result as its reference and feeds the same
 * bytes in pieces, so it relies on the decoder holding a partial character from one decode() to
 * the next.
 */
#include "host/utf8_input.h"

#include <gtest/gtest.h>

#include <string>

namespace host {
namespace {

// The decoder is new on each call, so an unfinished character cannot leak into the next case. One
// left at the end of `typed` adds no key.
std::string decoded(const std::string& typed) {
  Utf8InputDecoder decoder;
  std::string keys;
  decoder.decode(reinterpret_cast<const uint8_t*>(typed.data()), typed.size(), &keys);
  return keys;
}

TEST(Utf8Input, CharactersBecomeCp437Keys) {
  static const struct {
    const char* name;
    std::string typed;
    std::string keys;
  } cases[] = {
      {"ASCII and control keys", "Az 9\r\b\x1b[A", "Az 9\r\b\x1b[A"},
      {"e acute", "é", "\x82"},
      {"sharp s", "ß", "\xe1"},
      {"euro sign has no CP437 byte", "€", "?"},
      {"box drawing", "║═", "\xba\xcd"},
      {"no-break space", "\u00a0", "\xff"},
      {"emoji", "\xf0\x9f\x98\x80", "?"},
      {"a smiley is not Ctrl-A", "☺", "?"},
      {"stray continuation byte", "a\x80z", "a?z"},
      {"lead byte cut short by ASCII", "\xc3" "a", "?a"},
      {"lead byte cut short by a lead byte", "\xe2\x82\xc3\xa9", "?\x82"},
      {"overlong slash", "\xc0\xaf", "?"},
      {"overlong three bytes", "\xe0\x80\xaf", "?"},
      {"surrogate half", "\xed\xa0\x80", "?"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", "?"},
      {"bytes that never lead", "\xf8\xff" "b", "??b"},
      {"Latin-1 from a misconfigured terminal", "caf\xe9!", "caf?!"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decoded(c.typed), c.keys) << c.name;
  }
}

// Split anywhere, the keys are the same, and nothing comes out for half a
// character.
TEST(Utf8Input, SplitAtEveryByte) {
  // Characters of one to four bytes, then a lone lead byte: 14 bytes that give six keys, with none
  // for the final \xc3.
  const std::string typed = "aé€ß\xf0\x9f\x98\x80z\xc3";
  const std::string whole = decoded(typed);
  ASSERT_EQ(whole, "a\x82?\xe1?z");
  // Both ends are included, so either half may be empty; at split 14 the second call gets no bytes
  // and must still report the pending character.
  for (size_t split = 0; split <= typed.size(); ++split) {
    Utf8InputDecoder decoder;
    std::string first, second;
    const auto* bytes = reinterpret_cast<const uint8_t*>(typed.data());
    decoder.decode(bytes, split, &first);
    decoder.decode(bytes + split, typed.size() - split, &second);
    EXPECT_EQ(first + second, whole) << "split at " << split;
    EXPECT_TRUE(decoder.in_character()) << "the last byte begins a character";
  }
  // One byte at a time, each key appears with its last byte.
  Utf8InputDecoder decoder;
  std::string keys;
  for (char byte : std::string("é")) {
    const size_t before = keys.size();
    decoder.decode(reinterpret_cast<const uint8_t*>(&byte), 1, &keys);
    if (decoder.in_character()) {
      EXPECT_EQ(keys.size(), before);
    }
  }
  EXPECT_EQ(keys, "\x82");
}

}  // namespace
}  // namespace host
