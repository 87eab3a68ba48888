// UTF-8 input: what a UTF-8 caller types, made into the door's code page 437.
//
// Principles of operation. Keys arrive as UTF-8 bytes, and a character may
// be split across reads (or across telnet's framing); the decoder keeps the
// bytes of an unfinished character between calls and gives out a byte only
// for a whole character. ASCII passes as it is, control keys included. A
// character whose glyph code page 437 has becomes that byte (é 0x82,
// ß 0xE1); one it lacks (€, emoji) becomes '?', a key the door's input
// accepts wherever text is typed. Bytes that are not UTF-8 (a stray
// continuation byte, a lead byte cut short, an overlong or surrogate form,
// a value above U+10FFFF) become one '?' for each broken piece, so the door
// never sees half a sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

class Utf8InputDecoder {
 public:
  // The stand-in for a character code page 437 lacks, and for broken bytes.
  static constexpr uint8_t kStandIn = '?';

  // Appends the CP437 keys of `size` more bytes to *keys.
  void decode(const uint8_t* bytes, size_t size, std::string* keys);
  // Whether the bytes so far end inside a character.
  bool in_character() const { return needed_ > 0; }

 private:
  void lead_byte(uint8_t byte, std::string* keys);
  void finish(std::string* keys);

  char32_t code_point_ = 0;
  int needed_ = 0;  // continuation bytes still to come
  char32_t lowest_ = 0;  // the smallest value this length may carry
};

}  // namespace host
