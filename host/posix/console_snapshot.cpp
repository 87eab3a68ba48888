/*
 * Turns a page of 25 rows by 80 cells, each a character byte and an attribute byte, into coloured
 * terminal text. page_as_text() first finds where each row and the page itself end, using
 * blank_on_black(). It then writes the remaining cells, with a colour sequence only where the
 * attribute changes.
 */
#include "host/posix/console_snapshot.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "host/cp437.h"

namespace host {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

// ANSI colour numbers of the PC colours 0-7.
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Bits 0x70 are the background. The text colour and the blink bit do not count, since neither
// shows on a blank.
bool blank_on_black(const uint8_t* cell) {
  const uint8_t ch = cell[0];
  return (ch == ' ' || ch == 0x00 || ch == 0xFF) && (cell[1] & 0x70) == 0;
}

__attribute__((format(printf, 2, 3))) void append_format(std::string& out, const char* format, ...) {
  char buffer[64];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  if (length > 0) out.append(buffer, std::min<size_t>(static_cast<size_t>(length), sizeof buffer - 1));
}

// Starts with a reset (0) so that bold or blink from the cell before does not carry over.
// Attribute 0x1F at sixteen colours: text 7 stays 7 and is bright, 90 + 7 = 97; background 1 maps
// to 4, 40 + 4 = 44; the result is ESC[0;97;44m.
void append_sgr(std::string& out, uint8_t attribute, ColourDepth depth) {
  const int foreground = kPcToAnsi[attribute & 7];
  const int background = kPcToAnsi[(attribute >> 4) & 7];
  const bool bright = attribute & 0x08;
  const bool blink = attribute & 0x80;
  out += "\x1b[0";
  switch (depth) {
    case ColourDepth::kSixteen:
      append_format(out, ";%d;%d", (bright ? 90 : 30) + foreground, 40 + background);
      break;
    case ColourDepth::kEight:
      append_format(out, ";%d;%d%s", 30 + foreground, 40 + background, bright ? ";1" : "");
      break;
    case ColourDepth::kMono:
      // Without colours, any background but black becomes reverse video.
      append_format(out, "%s%s", bright ? ";1" : "", background ? ";7" : "");
      break;
  }
  if (blink) out += ";5";
  out += 'm';
}

void append_glyph(std::string& out, uint8_t ch, bool unicode) {
  if (!unicode) {
    out += cp437_ascii(ch);
    return;
  }
  char bytes[4];
  out.append(bytes, utf8_encode(cp437_display(ch), bytes));
}

}  // namespace

std::string page_as_text(const uint8_t* page, const SnapshotStyle& style) {
  const int columns = std::clamp(style.columns, 0, kColumns);
  const auto cell = [page](int row, int column) { return page + (row * kColumns + column) * 2; };
  const auto row_length = [&](int row) {
    int length = columns;
    while (length > 0 && blank_on_black(cell(row, length - 1))) --length;
    return length;
  };
  int rows = kRows;
  while (rows > 0 && row_length(rows - 1) == 0) --rows;

  std::string out;
  for (int row = 0; row < rows; ++row) {
    const int length = row_length(row);
    // No attribute byte equals -1, so the first cell of a row always sets its colours.
    int shown_attribute = -1;
    for (int column = 0; column < length; ++column) {
      const uint8_t* c = cell(row, column);
      if (c[1] != shown_attribute) {
        append_sgr(out, c[1], style.depth);
        shown_attribute = c[1];
      }
      append_glyph(out, c[0], style.unicode);
    }
    // Reset before the line break, so a coloured background cannot spill into the next line.
    if (shown_attribute >= 0) out += "\x1b[0m";
    out += "\r\n";
  }
  return out;
}

}  // namespace host
