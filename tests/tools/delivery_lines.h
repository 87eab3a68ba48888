// The screen delivery_door sends, line by line, in code page 437: a line
// number, then glyphs whose UTF-8 forms are two and three bytes long (the
// shades, blocks and box lines, the smiley of 0x01, and 0xFF, which a
// telnet line must double), short of the 80th column so that no terminal
// wraps it. The end-to-end tests build the bytes each caller must receive
// from the same lines and their own table of the glyphs' UTF-8 forms.
#pragma once

#include <cstdio>
#include <string>

namespace delivery {

constexpr unsigned char kGlyphs[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xC4, 0xCD, 0x01, 0xFF};
constexpr int kGlyphsPerLine = 60;

inline std::string screen_line(int number) {
  char head[16];
  std::snprintf(head, sizeof head, "%06d ", number);
  std::string line = head;
  for (int i = 0; i < kGlyphsPerLine; ++i) line += static_cast<char>(kGlyphs[(number + i) % sizeof kGlyphs]);
  return line + "\r\n";
}

}  // namespace delivery
