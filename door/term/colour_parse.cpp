// Colour descriptions: words such as "bright white on blue" turned into a PC
// text attribute. The configuration's colour keywords use it, and formatted
// output reads descriptions between its colour delimiters with it.
//
// The words come from kx_control.colour_words and are compared as they
// stand (an application that replaces them gives them in upper case); the
// description's words are upper-cased. The first colour word is the
// foreground, every later one the background; BRIGHT and FLASHING set the
// intensity and blink bits; any other word ("on") is ignored.
//
// Offers: kx_parse_colour, colour_parse_stop.
#include <cstring>
#include <iterator>

#include "door/base/library_state.h"
#include "door/base/upward.h"
#include "door/term/colour.h"
#include "door/util/kx_assert.h"
#include "kestrix/control.h"

namespace kestrix {

char colour_parse_stop = 0;

namespace {

enum class word_effect : uint8_t { kColour, kBright, kFlashing };

struct colour_word_meaning {
  word_effect effect;
  uint8_t colour;  // 0-7 for a colour word
};

// By position in colour_words: the eight colours in colour order, then
// BROWN and GREY as second names for 6 and 7, then the two modifiers.
constexpr colour_word_meaning kColourWordMeanings[] = {
    {word_effect::kColour, 0},  {word_effect::kColour, 1},  {word_effect::kColour, 2},
    {word_effect::kColour, 3},  {word_effect::kColour, 4},  {word_effect::kColour, 5},
    {word_effect::kColour, 6},  {word_effect::kColour, 7},  {word_effect::kColour, 6},
    {word_effect::kColour, 7},  {word_effect::kBright, 0},  {word_effect::kFlashing, 0},
};
static_assert(std::size(kColourWordMeanings) == KX_COLOUR_WORD_COUNT);

constexpr uint8_t kStartAttribute = 0x07;  // grey on black
constexpr uint8_t kForegroundBits = 0x07;
constexpr uint8_t kBackgroundBits = 0x70;
constexpr uint8_t kBrightBit = 0x08;
constexpr uint8_t kFlashingBit = 0x80;
constexpr size_t kWordLimit = 39;  // characters of a word that count

bool is_blank(char c) { return c == ' ' || c == '\t'; }
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// -1 when the word is none of the colour words.
int colour_word_number(const char* word, size_t length) {
  for (int i = 0; i < KX_COLOUR_WORD_COUNT; ++i) {
    const char* entry = kx_control.colour_words[i];
    if (strnlen(entry, KX_TABLE_ENTRY_SIZE) == length && std::memcmp(entry, word, length) == 0) return i;
  }
  return -1;
}

}  // namespace

}  // namespace kestrix

uint16_t kx_parse_colour(const char* pszText, const char** ppszStop) {
  using namespace kestrix;
  KX_ASSERT("config", pszText != nullptr);
  // The configuration reader calls this while it reads; the session must
  // not start under it.
  if (!config_reading) ensure_session();

  const char stop = colour_parse_stop;
  auto at_end = [stop](char c) { return c == '\0' || (stop != '\0' && c == stop); };

  uint8_t attribute = kStartAttribute;
  bool foreground_next = true;
  const char* at = pszText;
  while (!at_end(*at)) {
    if (is_blank(*at)) {
      ++at;
      continue;
    }
    char word[kWordLimit];
    size_t length = 0;
    for (; !at_end(*at) && !is_blank(*at); ++at)
      if (length < kWordLimit) word[length++] = ascii_upper(*at);

    const int number = colour_word_number(word, length);
    if (number < 0) continue;
    const colour_word_meaning& meaning = kColourWordMeanings[number];
    switch (meaning.effect) {
      case word_effect::kColour:
        if (foreground_next) {
          attribute = static_cast<uint8_t>((attribute & ~kForegroundBits) | meaning.colour);
          foreground_next = false;
        } else {
          attribute = static_cast<uint8_t>((attribute & ~kBackgroundBits) | (meaning.colour << 4));
        }
        break;
      case word_effect::kBright:
        attribute |= kBrightBit;
        break;
      case word_effect::kFlashing:
        attribute |= kFlashingBit;
        break;
    }
  }
  if (ppszStop != nullptr) *ppszStop = at;
  return attribute;
}
