#include "host/key_codes.h"

#include <array>

namespace host {
namespace {

// Scan codes of the printable ASCII characters on a US keyboard, 0x20-0x7E.
constexpr uint8_t kPrintableScan[95] = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  ! " # $ % & '
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ( ) * + , - . /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 0-7
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 8 9 : ; < = > ?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ A-G
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // H-O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // P-W
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // X Y Z [ \ ] ^ _
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // ` a-g
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // h-o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // p-w
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // x y z { | } ~
};

uint8_t scan_of_printable(uint8_t ch) { return kPrintableScan[ch - 0x20]; }

// Control codes that are keys of their own rather than Ctrl+letter.
struct SpecialChar {
  uint8_t ch;
  uint16_t plain;
  uint16_t alt;
};
constexpr SpecialChar kSpecialChars[] = {
    {0x00, 0x0300, 0x0000},  // Ctrl-@ (Ctrl-2)
    {0x08, 0x0E08, 0x0E00},  // Backspace (terminals send BS...)
    {0x7F, 0x0E08, 0x0E00},  // ...or DEL for it
    {0x09, 0x0F09, 0xA500},  // Tab
    {0x0D, 0x1C0D, 0x1C00},  // Enter
    {0x0A, 0x240A, 0x0000},  // Ctrl-J (Ctrl-Enter gives LF as well)
    {0x1B, 0x011B, 0x0100},  // Esc
    {0x20, 0x3920, 0x3920},  // Space keeps its character under Alt
    {0x1C, 0x2B1C, 0x0000},  // Ctrl-backslash
    {0x1D, 0x1B1D, 0x0000},  // Ctrl-]
    {0x1E, 0x071E, 0x0000},  // Ctrl-^ (Ctrl-6)
    {0x1F, 0x0C1F, 0x0000},  // Ctrl-_ (Ctrl-minus)
};

const SpecialChar* special_char(uint8_t ch) {
  for (const SpecialChar& special : kSpecialChars) {
    if (special.ch == ch) return &special;
  }
  return nullptr;
}

constexpr uint8_t kDigitRowFirst = 0x02;  // the '1' key
constexpr uint8_t kDigitRowLast = 0x0D;   // the '=' key
constexpr uint8_t kAltDigitRowOffset = 0x76;

// Function-key scan codes by modifier: F1-F10 run consecutively, F11 and
// F12 sit in a block of their own.
struct FunctionRow {
  uint8_t f1;
  uint8_t f11;
};
constexpr FunctionRow kFunctionRows[] = {
    {0x3B, 0x85},  // none
    {0x54, 0x87},  // Shift
    {0x5E, 0x89},  // Ctrl
    {0x68, 0x8B},  // Alt
};

// Whole codes of the named keys by modifier: none, Shift, Ctrl, Alt.
constexpr std::array<uint16_t, 4> kNamedKeyCodes[] = {
    {0x4800, 0x4800, 0x8D00, 0x9800},  // Up
    {0x5000, 0x5000, 0x9100, 0xA000},  // Down
    {0x4B00, 0x4B00, 0x7300, 0x9B00},  // Left
    {0x4D00, 0x4D00, 0x7400, 0x9D00},  // Right
    {0x4700, 0x4700, 0x7700, 0x9700},  // Home
    {0x4F00, 0x4F00, 0x7500, 0x9F00},  // End
    {0x4900, 0x4900, 0x8400, 0x9900},  // PgUp
    {0x5100, 0x5100, 0x7600, 0xA100},  // PgDn
    {0x5200, 0x5200, 0x9200, 0xA200},  // Ins
    {0x5300, 0x5300, 0x9300, 0xA300},  // Del
    {0x4C00, 0x4C00, 0x8F00, 0x0000},  // keypad 5
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // Tab
};

}  // namespace

uint16_t bios_key_for_char(uint8_t ch) {
  if (const SpecialChar* special = special_char(ch)) return special->plain;
  if (ch >= 0x01 && ch <= 0x1A) {
    // Ctrl+letter: the letter's scan code with the control code.
    return static_cast<uint16_t>(scan_of_printable('a' + ch - 1) << 8 | ch);
  }
  if (ch >= 0x20 && ch < 0x7F) return static_cast<uint16_t>(scan_of_printable(ch) << 8 | ch);
  return 0;
}

uint16_t bios_alt_key(uint8_t ch) {
  if (const SpecialChar* special = special_char(ch)) return special->alt;
  if (ch < 0x20 || ch >= 0x7F) return 0;
  const uint8_t scan = scan_of_printable(ch);
  if (scan >= kDigitRowFirst && scan <= kDigitRowLast) {
    return static_cast<uint16_t>((scan + kAltDigitRowOffset) << 8);
  }
  return static_cast<uint16_t>(scan << 8);
}

uint16_t bios_key_for_cp437(uint8_t byte) { return byte < 0x80 ? bios_key_for_char(byte) : byte; }

uint16_t bios_function_key(int number, KeyModifier modifier) {
  if (number < 1 || number > 12) return 0;
  const FunctionRow& row = kFunctionRows[static_cast<int>(modifier)];
  const int scan = number <= 10 ? row.f1 + number - 1 : row.f11 + number - 11;
  return static_cast<uint16_t>(scan << 8);
}

uint16_t bios_named_key(NamedKey key, KeyModifier modifier) {
  return kNamedKeyCodes[static_cast<int>(key)][static_cast<int>(modifier)];
}

}  // namespace host
