/*
 * Turns captured terminal text back into a grid of cells, reading each line from left to right.
 * One running PaneCell holds the current attributes: SGR sequences, charset escapes and shift
 * bytes change it, and each character is stored as a copy of it. The running cell outlives the
 * line, so what one row switches on still holds on the next. The lookups read the finished grid
 * and give a blank for a position outside it, so rows may differ in length.
 */
#include "pane_capture.h"

#include <cstdlib>
#include <sstream>

#include "host/cp437.h"

namespace console_test {
namespace {

constexpr char kEsc = 0x1B;
constexpr char kShiftOut = 0x0E;  // line-drawing set on
constexpr char kShiftIn = 0x0F;   // off

// Applies the codes from left to right, so later ones win: "0;1;31" resets, then sets bold and
// foreground 1. Codes without a branch here change nothing.
void apply_sgr(const std::string& parameters, PaneCell& state) {
  std::vector<int> codes;
  std::stringstream stream(parameters);
  std::string item;
  while (std::getline(stream, item, ';')) codes.push_back(item.empty() ? 0 : std::atoi(item.c_str()));
  // A bare ESC[m yields no items at all, yet it means a reset, just like ESC[0m.
  if (codes.empty()) codes.push_back(0);
  for (size_t i = 0; i < codes.size(); ++i) {
    const int code = codes[i];
    if (code == 0) {
      // Charset escapes and shifts switch line drawing, not SGR, so a reset must carry it over.
      const bool line_drawing = state.line_drawing;
      state = PaneCell{};
      state.line_drawing = line_drawing;
    } else if (code == 1) state.bold = true;
    else if (code == 22) state.bold = false;
    else if (code == 5) state.blink = true;
    else if (code == 25) state.blink = false;
    else if (code == 7) state.reverse = true;
    else if (code == 27) state.reverse = false;
    else if (code >= 30 && code <= 37) state.foreground = code - 30;
    else if (code >= 90 && code <= 97) state.foreground = code - 90 + 8;
    else if (code == 39) state.foreground = -1;
    else if (code >= 40 && code <= 47) state.background = code - 40;
    else if (code >= 100 && code <= 107) state.background = code - 100 + 8;
    else if (code == 49) state.background = -1;
    else if ((code == 38 || code == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
      (code == 38 ? state.foreground : state.background) = codes[i + 2];
      // Steps over the 5 and the colour index; otherwise the 1 in "38;5;1" would be read again as
      // bold.
      i += 2;
    }
  }
}

// One UTF-8 sequence from `text` at `i`; advances `i`.
char32_t next_code_point(const std::string& text, size_t& i) {
  const auto byte = static_cast<unsigned char>(text[i++]);
  int extra = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
  // The lead byte keeps only its payload bits and each following byte adds six: E2 94 80 gives
  // 0x2, 0x94, then 0x2500.
  char32_t value = extra == 3 ? byte & 0x07 : extra == 2 ? byte & 0x0F : extra == 1 ? byte & 0x1F : byte;
  while (extra-- > 0 && i < text.size()) value = value << 6 | (static_cast<unsigned char>(text[i++]) & 0x3F);
  return value;
}

}  // namespace

PaneRows parse_capture(const std::string& capture) {
  PaneRows rows;
  std::stringstream lines(capture);
  std::string line;
  PaneCell state;
  while (std::getline(lines, line)) {
    std::vector<PaneCell>& row = rows.emplace_back();
    for (size_t i = 0; i < line.size();) {
      if (line[i] == kEsc && i + 1 < line.size() && line[i + 1] == '[') {
        const size_t end = line.find_first_of("ABCDEFGHJKSTfmnsu", i + 2);
        // A sequence with no final letter on this line drops the rest of the row.
        if (end == std::string::npos) break;
        if (line[end] == 'm') apply_sgr(line.substr(i + 2, end - i - 2), state);
        i = end + 1;
      } else if (line[i] == kEsc && i + 2 < line.size() && line[i + 1] == '(') {
        // Any designator but 0, such as B, switches line drawing off.
        state.line_drawing = line[i + 2] == '0';
        i += 3;
      } else if (line[i] == kShiftOut || line[i] == kShiftIn) {
        state.line_drawing = line[i] == kShiftOut;
        ++i;
      } else {
        PaneCell cell = state;
        cell.ch = next_code_point(line, i);
        row.push_back(cell);
      }
    }
  }
  return rows;
}

PaneCell cell_at(const PaneRows& rows, int row, int column) {
  if (row < 0 || row >= static_cast<int>(rows.size())) return PaneCell{};
  if (column < 0 || column >= static_cast<int>(rows[row].size())) return PaneCell{};
  return rows[row][column];
}

std::string text_at(const PaneRows& rows, int row, int column, int length) {
  std::string text;
  for (int i = 0; i < length; ++i) {
    char bytes[4];
    text.append(bytes, host::utf8_encode(cell_at(rows, row, column + i).ch, bytes));
  }
  return text;
}

int utf8_length(const std::string& text) {
  int count = 0;
  // Continuation bytes have the form 10xxxxxx, so counting the others counts one per code point.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

}  // namespace console_test
