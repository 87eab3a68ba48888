/*
 * Checks the translation of characters, Alt combinations, function keys and named keys into 16-bit
 * BIOS key codes. A code carries the scan code in its high byte and the character, or 0, in its
 * low byte; 0x0000 means that the input has no key. The tests share no state: each passes its
 * inputs straight to one function and compares the result.
 */
#include "host/key_codes.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// Characters typed on one physical key share a scan code: a, A and Ctrl-A give 0x1E61, 0x1E41 and
// 0x1E01. Both backspace bytes, 0x08 and 0x7F, must give 0x0E08, and a byte above ASCII gives no
// key here.
TEST(KeyCodes, TypedCharacters) {
  static const struct {
    const char* name;
    uint8_t ch;
    uint16_t code;
  } cases[] = {
      {"a", 'a', 0x1E61},          {"A", 'A', 0x1E41},         {"z", 'z', 0x2C7A},
      {"1", '1', 0x0231},          {"0", '0', 0x0B30},         {"!", '!', 0x0221},
      {"/", '/', 0x352F},          {"~", '~', 0x297E},         {"Space", ' ', 0x3920},
      {"Enter", '\r', 0x1C0D},     {"Backspace BS", 0x08, 0x0E08}, {"Backspace DEL", 0x7F, 0x0E08},
      {"Tab", '\t', 0x0F09},       {"Esc", 0x1B, 0x011B},      {"Ctrl-A", 0x01, 0x1E01},
      {"Ctrl-C", 0x03, 0x2E03},    {"Ctrl-J", 0x0A, 0x240A},   {"Ctrl-Z", 0x1A, 0x2C1A},
      {"Ctrl-]", 0x1D, 0x1B1D},    {"above ASCII", 0x80, 0x0000},
  };
  for (const auto& c : cases) EXPECT_EQ(bios_key_for_char(c.ch), c.code) << c.name;
}

// Letters keep their scan code and lose the character, so h and H both give 0x2300. Digits do not
// follow that rule: plain 1 is 0x0231, but Alt-1 is 0x7800. Tab likewise moves from scan code 0x0F
// to 0xA5, while Enter stays at 0x1C.
TEST(KeyCodes, AltKeys) {
  static const struct {
    const char* name;
    uint8_t ch;
    uint16_t code;
  } cases[] = {
      // The sysop keys the kernel compares.
      {"Alt-H hang up", 'h', 0x2300},      {"Alt-H with Shift", 'H', 0x2300},
      {"Alt-D drop to BBS", 'd', 0x2000},  {"Alt-J shell", 'j', 0x2400},
      {"Alt-C chat", 'c', 0x2E00},         {"Alt-N sysop next", 'n', 0x3100},
      {"Alt-L lock out", 'l', 0x2600},     {"Alt-K keyboard off", 'k', 0x2500},
      {"Alt-1", '1', 0x7800},              {"Alt-0", '0', 0x8100},
      {"Alt-minus", '-', 0x8200},          {"Alt-equals", '=', 0x8300},
      {"Alt-[", '[', 0x1A00},              {"Alt-Enter", '\r', 0x1C00},
      {"Alt-Backspace", 0x7F, 0x0E00},     {"Alt-Esc", 0x1B, 0x0100},
      {"Alt-Tab", '\t', 0xA500},           {"Alt with Ctrl-A: none", 0x01, 0x0000},
  };
  for (const auto& c : cases) EXPECT_EQ(bios_alt_key(c.ch), c.code) << c.name;
}

// F1 to F10 run without a gap, 0x3B to 0x44, but F11 and F12 lie apart at 0x85 and 0x86, so one
// base plus the key number cannot serve all twelve. Numbers 0 and 13 test both edges of the range.
TEST(KeyCodes, FunctionKeys) {
  static const struct {
    const char* name;
    int number;
    KeyModifier modifier;
    uint16_t code;
  } cases[] = {
      {"F1", 1, KeyModifier::kNone, 0x3B00},        {"F9", 9, KeyModifier::kNone, 0x4300},
      {"F10", 10, KeyModifier::kNone, 0x4400},      {"F11", 11, KeyModifier::kNone, 0x8500},
      {"F12", 12, KeyModifier::kNone, 0x8600},      {"Shift-F1", 1, KeyModifier::kShift, 0x5400},
      {"Shift-F12", 12, KeyModifier::kShift, 0x8800}, {"Ctrl-F10", 10, KeyModifier::kCtrl, 0x6700},
      {"Alt-F1", 1, KeyModifier::kAlt, 0x6800},     {"Alt-F12", 12, KeyModifier::kAlt, 0x8C00},
      {"F0", 0, KeyModifier::kNone, 0x0000},        {"F13", 13, KeyModifier::kNone, 0x0000},
  };
  for (const auto& c : cases) EXPECT_EQ(bios_function_key(c.number, c.modifier), c.code) << c.name;
}

// Shift leaves Up unchanged, whereas Ctrl and Alt select separate codes. Shift-Tab keeps Tab's
// scan code with character 0, which tells 0x0F00 from the plain Tab's 0x0F09.
TEST(KeyCodes, CursorAndEditingKeys) {
  static const struct {
    const char* name;
    NamedKey key;
    KeyModifier modifier;
    uint16_t code;
  } cases[] = {
      {"Up", NamedKey::kUp, KeyModifier::kNone, 0x4800},
      {"Down", NamedKey::kDown, KeyModifier::kNone, 0x5000},
      {"Left", NamedKey::kLeft, KeyModifier::kNone, 0x4B00},
      {"Right", NamedKey::kRight, KeyModifier::kNone, 0x4D00},
      {"Home", NamedKey::kHome, KeyModifier::kNone, 0x4700},
      {"End", NamedKey::kEnd, KeyModifier::kNone, 0x4F00},
      {"PgUp", NamedKey::kPageUp, KeyModifier::kNone, 0x4900},
      {"PgDn", NamedKey::kPageDown, KeyModifier::kNone, 0x5100},
      {"Ins", NamedKey::kInsert, KeyModifier::kNone, 0x5200},
      {"Del", NamedKey::kDelete, KeyModifier::kNone, 0x5300},
      {"Shift-Up is Up", NamedKey::kUp, KeyModifier::kShift, 0x4800},
      {"Ctrl-Left", NamedKey::kLeft, KeyModifier::kCtrl, 0x7300},
      {"Ctrl-PgUp", NamedKey::kPageUp, KeyModifier::kCtrl, 0x8400},
      {"Alt-Up", NamedKey::kUp, KeyModifier::kAlt, 0x9800},
      {"Alt-Del", NamedKey::kDelete, KeyModifier::kAlt, 0xA300},
      {"Shift-Tab", NamedKey::kTab, KeyModifier::kShift, 0x0F00},
  };
  for (const auto& c : cases) EXPECT_EQ(bios_named_key(c.key, c.modifier), c.code) << c.name;
}

// ASCII gets the same code as a typed character, but high bytes are kept with scan code 0, unlike
// bios_key_for_char, which returns 0 for 0x80. The 0xFF case would also show a sign extension, as
// 0xFFFF.
TEST(KeyCodes, Cp437Characters) {
  EXPECT_EQ(bios_key_for_cp437('a'), 0x1E61);
  EXPECT_EQ(bios_key_for_cp437(0x82), 0x0082) << "é has no key of its own: scan code 0";
  EXPECT_EQ(bios_key_for_cp437(0xFF), 0x00FF);
}

}  // namespace
}  // namespace host
