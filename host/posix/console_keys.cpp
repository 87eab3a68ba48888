#include "host/posix/console_keys.h"

#include <array>
#include <cstdio>

#include "host/cp437.h"
#include "host/key_codes.h"
#include "host/posix/console_curses.h"

namespace host {
namespace {

struct CursesNamedKey {
  int code;
  NamedKey key;
  KeyModifier modifier;
};

// Keys with fixed curses codes. Keypad keys (A1...C3) are what some
// terminals send for the keypad with Num Lock off.
constexpr CursesNamedKey kCursesNamedKeys[] = {
    {KEY_UP, NamedKey::kUp, KeyModifier::kNone},
    {KEY_DOWN, NamedKey::kDown, KeyModifier::kNone},
    {KEY_LEFT, NamedKey::kLeft, KeyModifier::kNone},
    {KEY_RIGHT, NamedKey::kRight, KeyModifier::kNone},
    {KEY_HOME, NamedKey::kHome, KeyModifier::kNone},
    {KEY_END, NamedKey::kEnd, KeyModifier::kNone},
    {KEY_PPAGE, NamedKey::kPageUp, KeyModifier::kNone},
    {KEY_NPAGE, NamedKey::kPageDown, KeyModifier::kNone},
    {KEY_IC, NamedKey::kInsert, KeyModifier::kNone},
    {KEY_DC, NamedKey::kDelete, KeyModifier::kNone},
    {KEY_A1, NamedKey::kHome, KeyModifier::kNone},
    {KEY_A3, NamedKey::kPageUp, KeyModifier::kNone},
    {KEY_B2, NamedKey::kCentre, KeyModifier::kNone},
    {KEY_C1, NamedKey::kEnd, KeyModifier::kNone},
    {KEY_C3, NamedKey::kPageDown, KeyModifier::kNone},
    {KEY_SR, NamedKey::kUp, KeyModifier::kShift},
    {KEY_SF, NamedKey::kDown, KeyModifier::kShift},
    {KEY_SLEFT, NamedKey::kLeft, KeyModifier::kShift},
    {KEY_SRIGHT, NamedKey::kRight, KeyModifier::kShift},
    {KEY_SHOME, NamedKey::kHome, KeyModifier::kShift},
    {KEY_SEND, NamedKey::kEnd, KeyModifier::kShift},
    {KEY_SPREVIOUS, NamedKey::kPageUp, KeyModifier::kShift},
    {KEY_SNEXT, NamedKey::kPageDown, KeyModifier::kShift},
    {KEY_SIC, NamedKey::kInsert, KeyModifier::kShift},
    {KEY_SDC, NamedKey::kDelete, KeyModifier::kShift},
    {KEY_BTAB, NamedKey::kTab, KeyModifier::kShift},
};

// Keys curses reports by code that the PC has as characters.
struct CursesCharKey {
  int code;
  uint8_t ch;
};
constexpr CursesCharKey kCursesCharKeys[] = {
    {KEY_BACKSPACE, 0x08},
    {KEY_ENTER, 0x0D},  // keypad Enter
};

// Function keys come in groups of twelve, one group per modifier.
constexpr int kFunctionGroup = 12;
constexpr KeyModifier kFunctionGroupModifiers[] = {
    KeyModifier::kNone, KeyModifier::kShift, KeyModifier::kCtrl,
    KeyModifier::kCtrl,  // Ctrl+Shift: the PC has no such code, Ctrl is closest
    KeyModifier::kAlt,   KeyModifier::kAlt,
};
// curses keeps 64 codes for function keys; the codes after them are others.
constexpr int kFunctionKeys = 63;

// Modified cursor keys: the terminfo name's stem, and the digit that xterm
// appends for each modifier (2 Shift, 3 Alt, 4 Shift+Alt, 5 Ctrl, 6
// Shift+Ctrl). Shift alone has standard codes (KEY_SLEFT...) except for
// Up and Down, whose extended names carry no digit.
struct ModifiedStem {
  const char* stem;
  NamedKey key;
};
constexpr ModifiedStem kModifiedStems[] = {
    {"kUP", NamedKey::kUp},     {"kDN", NamedKey::kDown},     {"kLFT", NamedKey::kLeft},
    {"kRIT", NamedKey::kRight}, {"kHOM", NamedKey::kHome},    {"kEND", NamedKey::kEnd},
    {"kPRV", NamedKey::kPageUp}, {"kNXT", NamedKey::kPageDown}, {"kIC", NamedKey::kInsert},
    {"kDC", NamedKey::kDelete},
};
struct ModifierSuffix {
  const char* digits;
  KeyModifier modifier;
};
constexpr ModifierSuffix kModifierSuffixes[] = {
    {"3", KeyModifier::kAlt},
    {"4", KeyModifier::kAlt},
    {"5", KeyModifier::kCtrl},
    {"6", KeyModifier::kCtrl},
};
constexpr int kShiftOnlyNames = 2;  // kUP and kDN
constexpr int kModifiedNames =
    std::size(kModifiedStems) * std::size(kModifierSuffixes) + kShiftOnlyNames;

struct ModifiedNameTable {
  char text[kModifiedNames][8];
  ModifiedKeyName entries[kModifiedNames];
};

ModifiedNameTable build_modified_names() {
  ModifiedNameTable table{};
  int n = 0;
  const auto add = [&](const char* stem, const char* digits, NamedKey key, KeyModifier modifier) {
    std::snprintf(table.text[n], sizeof table.text[n], "%s%s", stem, digits);
    table.entries[n] = {table.text[n], bios_named_key(key, modifier)};
    ++n;
  };
  for (const ModifiedStem& stem : kModifiedStems) {
    for (const ModifierSuffix& suffix : kModifierSuffixes) add(stem.stem, suffix.digits, stem.key, suffix.modifier);
  }
  add("kUP", "", NamedKey::kUp, KeyModifier::kShift);
  add("kDN", "", NamedKey::kDown, KeyModifier::kShift);
  return table;
}

uint16_t decode_character(uint32_t ch, bool alt) {
  if (ch < 0x80) return alt ? bios_alt_key(static_cast<uint8_t>(ch)) : bios_key_for_char(static_cast<uint8_t>(ch));
  uint8_t byte = 0;
  if (alt || !cp437_from_unicode(static_cast<char32_t>(ch), &byte)) return 0;
  return bios_key_for_cp437(byte);
}

uint16_t decode_key_code(int code, bool alt, std::span<const RuntimeKey> runtime_keys) {
  for (const CursesCharKey& key : kCursesCharKeys) {
    if (key.code == code) return decode_character(key.ch, alt);
  }
  if (code >= KEY_F(1) && code <= KEY_F(kFunctionKeys)) {
    const int index = code - KEY_F(1);
    KeyModifier modifier = kFunctionGroupModifiers[index / kFunctionGroup];
    if (alt) modifier = KeyModifier::kAlt;
    return bios_function_key(index % kFunctionGroup + 1, modifier);
  }
  for (const CursesNamedKey& key : kCursesNamedKeys) {
    if (key.code == code) return bios_named_key(key.key, alt ? KeyModifier::kAlt : key.modifier);
  }
  for (const RuntimeKey& key : runtime_keys) {
    if (key.code == code) return key.bios;
  }
  return 0;
}

// Home and End in the forms other terminals (and tmux) send, which a
// terminal description may leave out.
constexpr KeySequence kCommonKeySequences[] = {
    {"\x1b[1~", KEY_HOME}, {"\x1b[4~", KEY_END},  // VT220, Linux console, tmux
    {"\x1b[H", KEY_HOME},  {"\x1b[F", KEY_END},   // xterm, normal cursor mode
    {"\x1bOH", KEY_HOME},  {"\x1bOF", KEY_END},   // xterm, application mode
    {"\x1b[7~", KEY_HOME}, {"\x1b[8~", KEY_END},  // rxvt
};

}  // namespace

std::span<const KeySequence> common_key_sequences() { return kCommonKeySequences; }

uint16_t decode_terminal_key(TerminalInput input, bool alt, std::span<const RuntimeKey> runtime_keys) {
  if (input.is_key_code) return decode_key_code(static_cast<int>(input.value), alt, runtime_keys);
  return decode_character(input.value, alt);
}

std::span<const ModifiedKeyName> modified_key_names() {
  static const ModifiedNameTable table = build_modified_names();
  return table.entries;
}

}  // namespace host
