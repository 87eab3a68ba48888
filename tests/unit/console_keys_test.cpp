/*
 * Checks how terminal input turns into BIOS key codes. One test passes characters and curses key
 * codes through decode_terminal_key, with and without an Esc before them; the other checks the
 * names and codes that modified_key_names lists. Neither starts a curses screen: the first stands
 * in for run-time numbering with a small table of its own.
 */
#include "host/posix/console_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "host/posix/console_curses.h"

namespace host {
namespace {

// Lies above KEY_MAX, so it cannot equal one of curses' fixed key codes and decodes through the
// runtime table alone.
constexpr int kCtrlUpCode = KEY_MAX + 7;  // as curses might number kUP5 at run time

TEST(ConsoleKeys, TerminalInputsToBiosCodes) {
  static const RuntimeKey runtime[] = {{kCtrlUpCode, 0x8D00}};
  // A code holds the scan code in its high byte and the character in its low byte: 'a' is 0x1E and
  // 0x61. Alt forms and function keys have a zero low byte, and 0x0000 means no key. F13, F25, F37
  // and F49 each begin a modifier's group of twelve, so F38 is the second key with Ctrl-Shift and
  // gets 0x5F00.
  static const struct {
    const char* name;
    // Tells curses key codes from characters, whose number ranges overlap.
    bool is_key_code;
    uint32_t value;
    bool alt;  // an Esc came just before
    uint16_t code;
  } cases[] = {
      {"a", false, 'a', false, 0x1E61},
      {"Esc h is Alt-H", false, 'h', true, 0x2300},
      {"Esc H is Alt-H too", false, 'H', true, 0x2300},
      {"Esc 1 is Alt-1", false, '1', true, 0x7800},
      {"Enter sends CR", false, '\r', false, 0x1C0D},
      {"DEL from Backspace", false, 0x7F, false, 0x0E08},
      {"KEY_BACKSPACE", true, KEY_BACKSPACE, false, 0x0E08},
      {"Esc KEY_BACKSPACE", true, KEY_BACKSPACE, true, 0x0E00},
      {"keypad Enter", true, KEY_ENTER, false, 0x1C0D},
      {"F1", true, KEY_F(1), false, 0x3B00},
      {"F10", true, KEY_F(10), false, 0x4400},
      {"F12", true, KEY_F(12), false, 0x8600},
      {"Shift-F1 as F13", true, KEY_F(13), false, 0x5400},
      {"Ctrl-F1 as F25", true, KEY_F(25), false, 0x5E00},
      {"Ctrl-Shift-F2 as F38", true, KEY_F(38), false, 0x5F00},
      {"Alt-F1 as F49", true, KEY_F(49), false, 0x6800},
      {"Esc F1 is Alt-F1", true, KEY_F(1), true, 0x6800},
      {"Insert is no function key", true, KEY_IC, false, 0x5200},
      {"Delete", true, KEY_DC, false, 0x5300},
      {"Up", true, KEY_UP, false, 0x4800},
      {"Esc Up is Alt-Up", true, KEY_UP, true, 0x9800},
      {"Down", true, KEY_DOWN, false, 0x5000},
      {"Left", true, KEY_LEFT, false, 0x4B00},
      {"Shift-Left", true, KEY_SLEFT, false, 0x4B00},
      {"Home", true, KEY_HOME, false, 0x4700},
      {"keypad Home", true, KEY_A1, false, 0x4700},
      {"End", true, KEY_END, false, 0x4F00},
      {"PgDn", true, KEY_NPAGE, false, 0x5100},
      {"Shift-Tab", true, KEY_BTAB, false, 0x0F00},
      {"Ctrl-Up numbered at run time", true, kCtrlUpCode, false, 0x8D00},
      {"é from a UTF-8 terminal", false, U'é', false, 0x0082},
      {"½", false, U'½', false, 0x00AB},
      {"Esc é: no Alt form", false, U'é', true, 0x0000},
      {"euro sign: not in the code page", false, U'€', false, 0x0000},
      {"a smiley is not Ctrl-A", false, U'☺', false, 0x0000},
      {"unknown key code", true, KEY_MAX + 100, false, 0x0000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_terminal_key({c.is_key_code, c.value}, c.alt, runtime), c.code) << c.name;
  }
}

TEST(ConsoleKeys, ModifiedKeyNames) {
  static const struct {
    const char* name;
    uint16_t code;
  } cases[] = {
      {"kUP5", 0x8D00}, {"kDN5", 0x9100}, {"kLFT5", 0x7300}, {"kRIT5", 0x7400}, {"kHOM5", 0x7700},
      {"kEND5", 0x7500}, {"kPRV5", 0x8400}, {"kNXT5", 0x7600}, {"kUP3", 0x9800}, {"kLFT3", 0x9B00},
      {"kDC5", 0x9300}, {"kIC3", 0xA200}, {"kUP", 0x4800}, {"kDN", 0x5000},
  };
  const auto names = modified_key_names();
  std::set<std::string> distinct;
  // The insert fails on a repeated name. The lookup below has no break and would take the last
  // match, so names must be distinct.
  for (const ModifiedKeyName& key : names) EXPECT_TRUE(distinct.insert(key.name).second) << key.name;
  for (const auto& c : cases) {
    const ModifiedKeyName* found = nullptr;
    for (const ModifiedKeyName& key : names) {
      if (std::strcmp(key.name, c.name) == 0) found = &key;
    }
    // Ends the test on a missing name, before found is dereferenced.
    ASSERT_NE(found, nullptr) << c.name;
    EXPECT_EQ(found->bios, c.code) << c.name;
  }
}

}  // namespace
}  // namespace host
