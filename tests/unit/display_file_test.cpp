// Reading a display file: where its screen content ends (SAUCE records,
// their comment blocks and the end-of-text Ctrl-Z), the pieces of at most
// 255 characters, and the carriage return put before a bare line feed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/term/display_internal.h"
#include "files_test_support.h"
#include "host/fake/fake_host.h"

namespace {

using kestrix::display::DisplayFile;
using kestrix::display::kLineBufferSize;

// A SAUCE record of 128 bytes with `comments` comment lines and a FileSize
// field that says `file_size`.
std::string sauce(int comments, uint32_t file_size = 0) {
  std::string record = "SAUCE00";
  record += std::string(35, ' ') + std::string(20, ' ') + std::string(20, ' ') + "20240101";
  // Lowest byte first: 9999 is 0x270F and is stored as 0F 27 00 00.
  for (int i = 0; i < 4; ++i) record += static_cast<char>((file_size >> (8 * i)) & 0xFF);
  record += '\x01';  // DataType: character
  record += '\x01';  // FileType: ANSI
  // The length is given because the second byte is a NUL, at which a plain string literal would
  // end.
  record += std::string("\x50\x00\x19\x00\x00\x00\x00\x00", 8);
  record += static_cast<char>(comments);
  record += '\x01';  // iCE colours
  // Fills the record up: 90 bytes to the end of the date, 4 of file size, 2 of types, 8 of sizes,
  // the comment count and the flags make 106, and 22 more give 128.
  record += std::string(22, '\0');
  return record;
}

// The block is 5 + 64 * lines bytes, so 197 for three lines. It carries no count of its own; the
// caller must pass the same number to sauce() for the two to match.
std::string comment_block(int lines) {
  std::string block = "COMNT";
  for (int i = 0; i < lines; ++i) block += std::string(64, static_cast<char>('a' + i));
  return block;
}

class DisplayFileTest : public ::testing::Test {
 protected:
  // Every piece of the file as read_line gives them.
  std::vector<std::string> pieces(const std::string& bytes, bool text = true) {
    // Each call overwrites the same file. The name stays ART.ANS even for the RIP and AVATAR case,
    // as here the `text` flag alone asks for line feeds to be mended.
    dir_.write("ART.ANS", bytes);
    DisplayFile file;
    std::vector<std::string> out;
    if (!file.open(dir_.path("ART.ANS").c_str(), text)) {
      // Without this failure a file that did not open would pass the cases that expect no pieces.
      // ASSERT cannot be used in a function that returns a value.
      ADD_FAILURE() << "not opened";
      return out;
    }
    char line[kLineBufferSize];
    // The piece is built from the length and not up to a NUL, so a NUL inside a line is kept and
    // compared.
    for (size_t length = 0; file.read_line(line, &length);) out.emplace_back(line, length);
    return out;
  }

  host::fake::FakeHost fake;
  files_test::TempDir dir_;
};

using Pieces = std::vector<std::string>;

TEST_F(DisplayFileTest, ScreenContentEndsBeforeTheSauceRecord) {
  // The end of the content must not depend on FileSize: trusting 3 would cut "Hi there" to "Hi ",
  // and 9999 lies past the end of the file. A comment count of 1 removes 69 more bytes only if
  // they start with "COMNT"; otherwise they are text, as the 100 x's show.
  static const struct {
    const char* name;
    std::string bytes;
    Pieces expected;
  } cases[] = {
      {"record after Ctrl-Z", "Hi\r\n\x1a" + sauce(0), {"Hi\r\n"}},
      {"record without Ctrl-Z", "Hi\r\n" + sauce(0), {"Hi\r\n"}},
      {"FileSize field wrong", "Hi\r\n\x1a" + sauce(0, 9999), {"Hi\r\n"}},
      {"FileSize field short", "Hi there\r\n\x1a" + sauce(0, 3), {"Hi there\r\n"}},
      {"one comment line", "Hi\r\n\x1a" + comment_block(1) + sauce(1), {"Hi\r\n"}},
      {"three comment lines", "Hi\r\n\x1a" + comment_block(3) + sauce(3), {"Hi\r\n"}},
      {"comment count without its block: only the record goes",
       "Hi\r\n" + std::string(100, 'x') + "\x1a" + sauce(1), {"Hi\r\n", std::string(100, 'x')}},
      {"no line end before the record", "Hi\x1a" + sauce(0), {"Hi"}},
      {"a lone Ctrl-Z ends the text", "Hi\r\n\x1a", {"Hi\r\n"}},
      {"Ctrl-Z inside the text stays", "\x19-\x1a" "X\r\n\x1a" + sauce(0), {"\x19-\x1aX\r\n"}},
      {"only one Ctrl-Z goes", "Hi\x1a\x1a" + sauce(0), {"Hi\x1a"}},
      {"the record alone", sauce(0), {}},
      {"SAUCE00 in the text is text", "SAUCE00 is a word\r\n", {"SAUCE00 is a word\r\n"}},
      {"shorter than a record", "Hi", {"Hi"}},
      {"empty file", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(pieces(c.bytes), c.expected) << c.name;
}

TEST_F(DisplayFileTest, LinesArriveInPiecesWithCarriageReturns) {
  // 300 characters give a full piece of 255 and one of 45, and only the second, which has the line
  // feed, gets the carriage return.
  const std::string long_line = std::string(300, 'a') + "\n";
  // The 254 b's and the CR fill the first piece exactly, which leaves the LF alone in the second.
  // It must not get another CR, so the reader has to know how the piece before ended.
  const std::string split_crlf = std::string(254, 'b') + "\r\n" + "c\n";
  static const struct {
    const char* name;
    std::string bytes;
    bool text;
    Pieces expected;
  } cases[] = {
      {"bare line feeds", "ab\ncd\n", true, {"ab\r\n", "cd\r\n"}},
      {"carriage returns kept", "ab\r\ncd\r\n", true, {"ab\r\n", "cd\r\n"}},
      {"a line feed alone", "\n\n", true, {"\r\n", "\r\n"}},
      {"RIP and AVATAR lines go as they are", "!|c00\n", false, {"!|c00\n"}},
      {"a NUL is a byte of the line", std::string("a\0b\n", 4), true, {std::string("a\0b\r\n", 5)}},
      {"255 characters a piece", long_line, true,
       {std::string(255, 'a'), std::string(45, 'a') + "\r\n"}},
      {"CR and LF in two pieces", split_crlf, true, {std::string(254, 'b') + "\r", "\n", "c\r\n"}},
      {"no line end at the end", "ab\ncd", true, {"ab\r\n", "cd"}},
  };
  for (const auto& c : cases) EXPECT_EQ(pieces(c.bytes, c.text), c.expected) << c.name;
}

}  // namespace
