// The emulator draws plain text in runs with the screen's updates held, and
// its tokenizer reads the sequences whole in the text in place; one byte at
// a time through the tokenizer, each drawn alone, is the reference. Every
// input here goes through both, from the same screen, and must leave the
// same cells, cursor (stored and hardware), attribute and emulator state. The inputs are a table of the
// awkward cases (sequences cut across calls, dropped for their length,
// AVATAR commands and codes between runs, wrapping and scrolling) and a
// few thousand generated ones from a fixed seed.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "door/term/emulator.h"
#include "door/term/emulator_internal.h"
#include "emulator_test_fixture.h"

namespace {

using emulator_test::EmulatorTest;
namespace emu = kestrix::emulator;

// What the emulator leaves behind that a later byte could see.
struct Outcome {
  std::vector<uint8_t> page;
  int column, row, attribute, current_attribute;
  int hardware_row, hardware_column;
  host::AnsiAvatarTokenizer::State pending;
  bool insert_mode;
  int saved_column, saved_row;

  bool operator==(const Outcome&) const = default;
};

class EmulatorStretches : public EmulatorTest {
 protected:
  void TearDown() override {
    emu::fast_paths = true;
    EmulatorTest::TearDown();
  }

  // The pieces go in as separate calls, from a screen with a letter in
  // every cell and the cursor at (column, row).
  Outcome run(const std::vector<std::string>& pieces, bool fast, int column, int row, uint8_t raw) {
    emu::fast_paths = fast;
    kx_control.send_files_raw = raw;
    kestrix::emulator_reset();
    for (int cell = 0; cell < 2000; ++cell) phys_buffer[cell * 2 + 1] = 0x07;
    letter_rows();
    phys_set_attribute(0x1E);
    kx_control.current_attribute = 0x1E;
    phys_move_cursor(static_cast<uint8_t>(column), static_cast<uint8_t>(row));
    for (const std::string& piece : pieces) kx_write_emulated(piece.c_str(), 0);

    Outcome out{};
    out.page.assign(phys_buffer, phys_buffer + 4000);
    out.column = phys_column;
    out.row = phys_row;
    out.attribute = phys_attribute;
    out.current_attribute = kx_control.current_attribute;
    const host::CursorState hardware = fake.video.get_cursor(phys_page);
    out.hardware_row = hardware.row;
    out.hardware_column = hardware.column;
    const emu::State& s = emu::state;
    out.pending = s.tokenizer.pending();
    out.insert_mode = s.insert_mode;
    out.saved_column = s.saved_column;
    out.saved_row = s.saved_row;
    return out;
  }

  void expect_same(const std::vector<std::string>& pieces, const std::string& name, int column = 1,
                   int row = 1, uint8_t raw = 1) {
    const Outcome fast = run(pieces, true, column, row, raw);
    const Outcome slow = run(pieces, false, column, row, raw);
    EXPECT_EQ(fast.page, slow.page) << name << ": cells";
    EXPECT_EQ(std::make_pair(fast.column, fast.row), std::make_pair(slow.column, slow.row))
        << name << ": cursor";
    EXPECT_EQ(std::make_pair(fast.hardware_column, fast.hardware_row),
              std::make_pair(slow.hardware_column, slow.hardware_row))
        << name << ": hardware cursor";
    EXPECT_EQ(fast.attribute, slow.attribute) << name << ": attribute";
    EXPECT_EQ(fast.current_attribute, slow.current_attribute) << name << ": current_attribute";
    EXPECT_TRUE(fast == slow) << name << ": emulator state";
  }
};

TEST_F(EmulatorStretches, AwkwardCasesAgreeWithTheBytePath) {
  static const struct {
    const char* name;
    std::vector<std::string> pieces;
    uint8_t raw = 1;  // 0: the Ctrl-F/K codes are acted on
  } cases[] = {
      {"plain text", {"hello, world"}},
      {"one byte", {"x"}},
      {"colours and text", {"\x1b[0;1;33;44mA\x1b[5;37mB\x1b[mC"}},
      {"moves", {"ab\x1b[5Ccd\x1b[2Aef\x1b[3Bgh\x1b[9Dij"}},
      {"position and save", {"\x1b[10;20Hx\x1b[sy\x1b[3;4fz\x1b[uw\x1b[7H!\x1b[Hq"}},
      {"clear and erase", {"abc\x1b[2Jdef\x1b[Kghi\x1b[1K\x1b[0K"}},
      {"query nine", {"\x1b[5;5Hx\x1b[?9hy\x1b[?33mz\x1b[?9;1m"}},
      {"empty parameters", {"\x1b[;;mx\x1b[;5Hy\x1b[;m"}},
      {"parameter too long", {"\x1b[1234mabc\x1b[12;3456Hdef"}},
      {"ten and eleven parameters", {"\x1b[1;1;1;1;1;1;1;1;1;1mA\x1b[1;1;1;1;1;1;1;1;1;1;44mB"}},
      {"eleventh parameter's digits",
       {"\x1b[0;0;0;0;0;0;0;0;0;0;7mX\x1b[1;2;3;4;5;6;7;8;9;1;33mY"}},
      {"sequence cut after ESC", {"ab\x1b", "[31mcd"}},
      {"sequence cut after bracket", {"ab\x1b[", "31mcd"}},
      {"sequence cut in a parameter", {"ab\x1b[3", "1;4", "4mcd"}},
      {"sequence cut before the final", {"ab\x1b[31;44", "mcd"}},
      {"ESC not a sequence", {"a\x1bxb\x1b\x1b[32mc"}},
      {"ESC as the final byte", {"a\x1b[3\x1b[1mb"}},
      {"control as the final byte", {"a\x1b[5\rb\x1b[\nc"}},
      {"line ends", {"one\r\ntwo\nthree\rTHREE\b\b4"}},
      {"wrap at the last column", {std::string(85, '=') + "\x1b[1m" + std::string(80, '-')}},
      {"scroll at the last row", {"\x1b[25;1H" + std::string(200, '#') + "\n\n\x1b[44mend"}},
      {"AVATAR attribute between runs", {"ab\x16\x01\x4f" "cd\x1b[1mef"}},
      {"AVATAR repeat between runs", {"ab\x19z\x05" "cd"}},
      {"AVATAR command cut", {"ab\x16", "\x01", "\x2f" "cd"}},
      {"AVATAR insert mode", {"abcdef\x1b[1;3H\x16\x09XY\x1b[1mZ\x0c" "after"}},
      {"clear screen control", {"abc\x0c" "def\x1b[32mg"}},
      {"codes as plain bytes", {"a\x06" "A\x0b" "Bc"}},
      {"codes acted on between runs", {"a\x1b[1m\x06" "Ab\x0b" "Oc\x1b[32md"}, 0},
      {"high bytes", {"\xb0\xb1\xb2\xdb\x1b[1;30m\xdc\xdf\xfe"}},
  };
  for (const auto& c : cases) {
    expect_same(c.pieces, c.name, 1, 1, c.raw);
    expect_same(c.pieces, std::string(c.name) + " (from the middle)", 70, 24, c.raw);
  }
}

TEST_F(EmulatorStretches, GeneratedTextAgreesWithTheBytePath) {
  // Weighted towards what display files hold, with every kind of awkward
  // byte now and then.
  static const std::string kAlphabet =
      "\x1b\x1b\x1b[[[[0123456789;;;;??mmmmHfJKsuhCCDABabcxyz  \r\n\r\n\b\x16\x19\x01\x0c\x07\xdb";
  std::mt19937 random(20261222);
  for (int input = 0; input < 3000; ++input) {
    const int length = 1 + static_cast<int>(random() % 120);
    std::string text;
    for (int i = 0; i < length; ++i) text += kAlphabet[random() % kAlphabet.size()];
    const size_t cut = random() % (text.size() + 1);
    const std::vector<std::string> pieces{text.substr(0, cut), text.substr(cut)};
    expect_same(pieces, "input " + std::to_string(input), 1 + static_cast<int>(random() % 80),
                1 + static_cast<int>(random() % 25));
    if (HasFailure()) {
      // One failing input says enough; show it.
      std::string hex;
      for (const char ch : text) {
        hex += "0123456789abcdef"[(ch >> 4) & 15];
        hex += "0123456789abcdef"[ch & 15];
      }
      ADD_FAILURE() << "input " << input << ": " << hex << ", cut at " << cut;
      break;
    }
  }
}

}  // namespace
