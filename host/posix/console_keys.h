// Console keys: a terminal's keys, as curses reports them, to BIOS key codes.
//
// curses hands over either a character (a Unicode code point) or a key
// code (KEY_UP, KEY_F(1)...). Terminals send Alt+key as Esc followed by
// the key, so the reader passes `alt` when an Esc came just before.
// Shifted, Ctrl and Alt function keys arrive as KEY_F(13) and up in the
// xterm order (Shift F13-F24, Ctrl F25-F36, Ctrl+Shift F37-F48, Alt
// F49-F60). Ctrl and Alt cursor keys have no fixed codes: curses numbers
// them at run time under their terminfo names ("kUP5" is Ctrl-Up), so the
// reader looks those names up once and passes the codes it found.
//
// Offers: decode_terminal_key(), modified_key_names() and
// common_key_sequences(), all pure.
#pragma once

#include <cstdint>
#include <span>

namespace host {

struct TerminalInput {
  bool is_key_code = false;  // value is a curses KEY_* code
  uint32_t value = 0;        // else a Unicode character
};

// A key curses numbered at run time, with its BIOS code.
struct RuntimeKey {
  int code;
  uint16_t bios;
};

// The BIOS code of one input, Alt held when `alt`; 0 when the PC keyboard
// has no such key (the input is then dropped, or, after an Esc, taken as
// Esc followed by the plain key).
uint16_t decode_terminal_key(TerminalInput input, bool alt, std::span<const RuntimeKey> runtime_keys);

// terminfo names of the modified cursor and editing keys and their codes.
struct ModifiedKeyName {
  const char* name;
  uint16_t bios;
};
std::span<const ModifiedKeyName> modified_key_names();

// Sequences that terminals send for Home and End beyond what their
// descriptions list; the reader teaches curses those it does not know.
struct KeySequence {
  const char* sequence;
  int code;
};
std::span<const KeySequence> common_key_sequences();

}  // namespace host
