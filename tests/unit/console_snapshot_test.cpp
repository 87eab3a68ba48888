/*
 * Checks how a page of character and attribute pairs becomes text for a terminal. Each case lists
 * pieces of text, page_with() lays them on a blank page, and page_as_text() renders it in the
 * given style. The result is compared whole, so the order of the escape codes, the line ends and
 * the dropped blanks are all part of what is tested.
 */
#include "host/posix/console_snapshot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/video.h"

namespace host {
namespace {

struct Text {
  int row, column;
  const char* bytes;
  uint8_t attribute;
};

// Starts from blanks with attribute 0x07, which the renderer treats as empty, so a case names only
// what differs. Later pieces overwrite earlier ones.
std::vector<uint8_t> page_with(const std::vector<Text>& texts) {
  std::vector<uint8_t> page(kPageBytes);
  for (int i = 0; i < kPageBytes; i += 2) {
    page[i] = ' ';
    page[i + 1] = 0x07;
  }
  for (const Text& text : texts) {
    for (size_t i = 0; i < std::strlen(text.bytes); ++i) {
      // Two bytes a cell, 80 cells a row: row 2, column 0 is cell 160, byte 320.
      const size_t cell = (text.row * 80 + text.column + i) * 2;
      page[cell] = static_cast<uint8_t>(text.bytes[i]);
      page[cell + 1] = text.attribute;
    }
  }
  return page;
}

TEST(ConsoleSnapshot, PageAsTerminalText) {
  // A style gives the width in columns, UTF-8 or ASCII glyphs, and the colour depth.
  const SnapshotStyle utf8{80, true, ColourDepth::kSixteen};
  const SnapshotStyle ascii{80, false, ColourDepth::kSixteen};
  const SnapshotStyle eight{80, true, ColourDepth::kEight};
  const SnapshotStyle mono{80, true, ColourDepth::kMono};
  const SnapshotStyle narrow{4, true, ColourDepth::kSixteen};
  const std::string kSpaces(80, ' ');
  // An attribute holds blink in the top bit, the background in the next three and the foreground
  // in the low four. In 0x1E the foreground is 14, bright yellow, code 93, and the background 1,
  // blue, code 44: PC colours count blue as 1 and red as 4, ANSI the other way round. With eight
  // colours the same foreground becomes 33 plus bold.
  const struct {
    const char* name;
    std::vector<Text> texts;
    const SnapshotStyle* style;
    std::string expected;
  } cases[] = {
      {"blank page: nothing", {}, &utf8, ""},
      {"colours, one sequence a run", {{0, 0, "Hi", 0x1E}, {0, 2, "!", 0x07}}, &utf8,
       "\x1b[0;93;44mHi\x1b[0;37;40m!\x1b[0m\r\n"},
      {"empty rows above are kept, below dropped", {{2, 0, "x", 0x07}}, &utf8, "\r\n\r\n\x1b[0;37;40mx\x1b[0m\r\n"},
      {"leading blanks kept, trailing dropped", {{0, 3, "x", 0x07}}, &utf8, "\x1b[0;37;40m   x\x1b[0m\r\n"},
      {"blanks on a background colour are drawn", {{0, 0, kSpaces.c_str(), 0x40}}, &utf8,
       "\x1b[0;30;41m" + kSpaces + "\x1b[0m\r\n"},
      {"box glyphs in UTF-8", {{0, 0, "\xDA\xC4\xBF", 0x07}}, &utf8, "\x1b[0;37;40m┌─┐\x1b[0m\r\n"},
      {"box glyphs in ASCII", {{0, 0, "\xDA\xC4\xBF", 0x07}}, &ascii, "\x1b[0;37;40m+-+\x1b[0m\r\n"},
      {"8 colours: bright is bold", {{0, 0, "y", 0x1E}}, &eight, "\x1b[0;33;44;1my\x1b[0m\r\n"},
      {"mono: background is reverse", {{0, 0, "s", 0x70}}, &mono, "\x1b[0;7ms\x1b[0m\r\n"},
      {"blink", {{0, 0, "b", 0x8C}}, &utf8, "\x1b[0;91;40;5mb\x1b[0m\r\n"},
      {"never wider than the terminal", {{0, 0, "abcdefgh", 0x07}}, &narrow, "\x1b[0;37;40mabcd\x1b[0m\r\n"},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> page = page_with(c.texts);
    EXPECT_EQ(page_as_text(page.data(), *c.style), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace host
