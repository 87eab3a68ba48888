// Key codes: what the PC keyboard service returns for each key.
//
// A key is 16 bits, the keyboard's scan code in the high byte and the
// character in the low byte. Keys without a character (Alt combinations,
// cursor and function keys) have 0 there, so Alt-H is 0x2300 and F1 0x3B00.
// The console decodes a terminal's keys into these codes; this module is
// the PC side of that decoding, pure data with no terminal behind it.
//
// Offers:
//   bios_key_for_char(ch)          a typed ASCII character or control code
//   bios_alt_key(ch)               Alt with a character key
//   bios_key_for_cp437(byte)       a character above ASCII (Alt+keypad on a PC)
//   bios_function_key(n, modifier) F1-F12, plain or with Shift, Ctrl or Alt
//   bios_named_key(key, modifier)  cursor, editing and Tab keys
// Each returns 0 where the PC keyboard has no such key.
#pragma once

#include <cstdint>

namespace host {

enum class KeyModifier : uint8_t { kNone, kShift, kCtrl, kAlt };

enum class NamedKey : uint8_t {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kCentre,  // keypad 5 with Num Lock off
  kTab,
};

// Characters with their US-layout scan codes: 'a' 0x1E61, Enter (CR)
// 0x1C0D, Tab 0x0F09, Esc 0x011B, Space 0x3920, Ctrl+letter scan<<8 | 1..26.
// Backspace is 0x0E08, whether the terminal sends BS (0x08) or DEL (0x7F).
uint16_t bios_key_for_char(uint8_t ch);

// Alt with a key: letters (either case) and the other main keys give their
// scan code alone (Alt-H 0x2300), the digit row 0x7800-0x8300, Alt-Enter
// 0x1C00, Alt-Backspace 0x0E00, Alt-Tab 0xA500, Alt-Esc 0x0100.
uint16_t bios_alt_key(uint8_t ch);

// A character of code page 437: ASCII as bios_key_for_char, 0x80-0xFF with
// scan code 0, as the PC delivers characters typed on the keypad with Alt.
uint16_t bios_key_for_cp437(uint8_t byte);

// F1-F10 0x3B00-0x4400, F11/F12 0x8500/0x8600, and the Shift (0x5400...),
// Ctrl (0x5E00...) and Alt (0x6800...) forms. `number` is 1-12.
uint16_t bios_function_key(int number, KeyModifier modifier);

// Up 0x4800, Down 0x5000, Left 0x4B00, Right 0x4D00, Home 0x4700, End
// 0x4F00, PgUp 0x4900, PgDn 0x5100, Ins 0x5200, Del 0x5300, with the Ctrl and
// Alt forms of the enhanced keyboard. Shift leaves a cursor key as it is;
// Shift-Tab is 0x0F00.
uint16_t bios_named_key(NamedKey key, KeyModifier modifier);

}  // namespace host
