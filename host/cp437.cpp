/*
 * Maps code page 437 bytes to Unicode, ASCII look-alikes and VT100 line-drawing letters, and
 * encodes code points as UTF-8. The lookups by byte index constant tables and accept every byte
 * value, while the way back from Unicode searches the upper half of the page. No function keeps
 * state, so they can be called in any order.
 */
#include "host/cp437.h"

#include <array>
#include <utility>

namespace host {
namespace {

// Glyphs of 0x00-0x1F as the PC's character generator draws them.
constexpr char16_t kControlGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
};

constexpr char16_t kHouse = 0x2302;  // 0x7F

// 0x80-0xFF: accented letters, box drawing, blocks, Greek and mathematics.
constexpr char16_t kUpperGlyphs[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// ASCII look-alikes, 16 bytes a line, for terminals that cannot show the
// glyphs. Lines and corners without a line-drawing set become - | +.
constexpr char kAsciiLook[257] =
    " oo****.#o#mfdd*"  // 00
    "><|!PS_|^v><L-^v"  // 10
    " !\"#$%&'()*+,-./"  // 20
    "0123456789:;<=>?"  // 30
    "@ABCDEFGHIJKLMNO"  // 40
    "PQRSTUVWXYZ[\\]^_"  // 50
    "`abcdefghijklmno"  // 60
    "pqrstuvwxyz{|}~^"  // 70
    "CueaaaaceeeiiiAA"  // 80
    "EaAooouuyOUcLYPf"  // 90
    "aiounNao?--%%!<>"  // A0
    "###|++++++|+++++"  // B0
    "++++-++++++++=++"  // C0
    "+++++++++++#####"  // D0
    "aBGpSsutFTOd8fen"  // E0
    "=+><()/~o..vn2# ";  // F0

// VT100 alternate-character-set letters. Double lines have no VT100 form
// and take the single-line one, which keeps frames joined.
constexpr std::pair<uint8_t, char> kAcsLetters[] = {
    {0x04, '`'}, {0x07, '~'}, {0x10, '+'}, {0x11, ','}, {0x18, '-'}, {0x19, '.'},
    {0x1A, '+'}, {0x1B, ','}, {0x1E, '-'}, {0x1F, '.'}, {0x9C, '}'},
    {0xB0, 'h'}, {0xB1, 'a'}, {0xB2, 'a'}, {0xB3, 'x'}, {0xB4, 'u'}, {0xB5, 'u'},
    {0xB6, 'u'}, {0xB7, 'k'}, {0xB8, 'k'}, {0xB9, 'u'}, {0xBA, 'x'}, {0xBB, 'k'},
    {0xBC, 'j'}, {0xBD, 'j'}, {0xBE, 'j'}, {0xBF, 'k'}, {0xC0, 'm'}, {0xC1, 'v'},
    {0xC2, 'w'}, {0xC3, 't'}, {0xC4, 'q'}, {0xC5, 'n'}, {0xC6, 't'}, {0xC7, 't'},
    {0xC8, 'm'}, {0xC9, 'l'}, {0xCA, 'v'}, {0xCB, 'w'}, {0xCC, 't'}, {0xCD, 'q'},
    {0xCE, 'n'}, {0xCF, 'v'}, {0xD0, 'v'}, {0xD1, 'w'}, {0xD2, 'w'}, {0xD3, 'm'},
    {0xD4, 'm'}, {0xD5, 'l'}, {0xD6, 'l'}, {0xD7, 'n'}, {0xD8, 'n'}, {0xD9, 'j'},
    {0xDA, 'l'}, {0xDB, '0'}, {0xDC, '0'}, {0xDD, '0'}, {0xDE, '0'}, {0xDF, '0'},
    {0xE3, '{'}, {0xF1, 'g'}, {0xF2, 'z'}, {0xF3, 'y'}, {0xF8, 'f'}, {0xF9, '~'},
    {0xFA, '~'}, {0xFE, '0'},
};

// Spreads the sparse pairs over a full table at compile time. Bytes without a pair stay 0, and
// cp437_acs returns that 0 to mean there is no letter.
constexpr std::array<char, 256> make_acs_table() {
  std::array<char, 256> table{};
  for (const auto& [byte, letter] : kAcsLetters) table[byte] = letter;
  return table;
}

constexpr std::array<char, 256> kAcsTable = make_acs_table();

}  // namespace

// 0x7F needs its own case because the control table ends at 0x1F and the upper one starts at 0x80.
// Byte 0xE1, for example, takes upper entry 0x61, which is U+00DF.
char32_t cp437_to_unicode(uint8_t byte) {
  if (byte < 0x20) return kControlGlyphs[byte];
  if (byte < 0x7F) return byte;
  if (byte == 0x7F) return kHouse;
  return kUpperGlyphs[byte - 0x80];
}

// The table gives 0xFF as the no-break space U+00A0; for display it becomes an ordinary space.
char32_t cp437_display(uint8_t byte) { return byte == 0xFF ? U' ' : cp437_to_unicode(byte); }

// Returns false and leaves *byte alone when there is no match. Control glyphs and the house are
// not searched, so U+263A fails although cp437_to_unicode gives it for 0x01; control codes below
// 0x20 fail too. U+00E9 is found at entry 2 and gives 0x82.
bool cp437_from_unicode(char32_t code_point, uint8_t* byte) {
  if (code_point >= 0x20 && code_point < 0x7F) {
    *byte = static_cast<uint8_t>(code_point);
    return true;
  }
  for (int i = 0; i < 128; ++i) {
    if (kUpperGlyphs[i] == code_point) {
      *byte = static_cast<uint8_t>(0x80 + i);
      return true;
    }
  }
  return false;
}

// The table's 257th element is the literal's closing NUL, which no byte value can index.
char cp437_ascii(uint8_t byte) { return kAsciiLook[byte]; }

char cp437_acs(uint8_t byte) { return kAcsTable[byte]; }

// Writes no terminating NUL and returns the number of bytes used, so the buffer needs room for up
// to 4. A return of 0 means the code point cannot be encoded and nothing was written.
size_t utf8_encode(char32_t code_point, char* buffer) {
  const auto put = [buffer](int i, uint32_t bits) { buffer[i] = static_cast<char>(bits); };
  if (code_point < 0x80) {
    put(0, code_point);
    return 1;
  }
  if (code_point < 0x800) {
    // U+00E9 becomes C3 A9: the top bits 3 go into the lead byte and the low six, 0x29, into the
    // second.
    put(0, 0xC0 | (code_point >> 6));
    put(1, 0x80 | (code_point & 0x3F));
    return 2;
  }
  // Surrogates lie below 0x10000, so they must be turned away before the three-byte case would
  // encode them.
  if (code_point >= 0xD800 && code_point <= 0xDFFF) return 0;
  if (code_point < 0x10000) {
    // U+2588 splits into 2, 0x16 and 0x08, giving E2 96 88.
    put(0, 0xE0 | (code_point >> 12));
    put(1, 0x80 | ((code_point >> 6) & 0x3F));
    put(2, 0x80 | (code_point & 0x3F));
    return 3;
  }
  if (code_point > 0x10FFFF) return 0;
  put(0, 0xF0 | (code_point >> 18));
  put(1, 0x80 | ((code_point >> 12) & 0x3F));
  put(2, 0x80 | ((code_point >> 6) & 0x3F));
  put(3, 0x80 | (code_point & 0x3F));
  return 4;
}

}  // namespace host
