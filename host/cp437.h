// Code page 437: the PC's character set, as the sysop's terminal shows it.
//
// Every byte of the text page is a glyph on a PC, the control bytes
// 0x01-0x1F and 0x7F included (smileys, card suits, arrows, the house).
// This module holds the one table that maps them to Unicode, the way back
// for characters the sysop types, and plain-ASCII and VT100 line-drawing
// stand-ins for terminals whose locale is not UTF-8.
//
// Offers:
//   cp437_to_unicode(byte)   the code point of the byte's glyph
//   cp437_display(byte)      the code point to draw (blanks for 0x00, 0xFF)
//   cp437_from_unicode(u,&b) the byte whose glyph is u, for typed keys
//   cp437_ascii(byte)        a printable ASCII stand-in
//   cp437_acs(byte)          the VT100 alternate-character-set letter, or 0
//   utf8_encode(u, buffer)   UTF-8 bytes of a code point
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// The code point of the byte's glyph; 0x00 maps to a space, 0xFF to the
// no-break space that it is.
char32_t cp437_to_unicode(uint8_t byte);

// What the console draws: as cp437_to_unicode, except that 0xFF shows as a
// plain blank (a no-break space confuses some terminals and pane captures).
char32_t cp437_display(uint8_t byte);

// The byte whose glyph is `code_point`. ASCII maps to itself; above it only
// the bytes 0x80-0xFF are searched, since a typed smiley is not a control
// key. False when code page 437 has no such glyph.
bool cp437_from_unicode(char32_t code_point, uint8_t* byte);

// A printable ASCII character that looks most like the glyph.
char cp437_ascii(uint8_t byte);

// The VT100 line-drawing letter ('q' horizontal line, 'x' vertical, 'l'
// top-left corner...) that draws the glyph or its nearest single-line
// form; 0 when there is none.
char cp437_acs(uint8_t byte);

// Writes the UTF-8 form of `code_point` (at most 4 bytes) and returns its
// length; 0 for a value that is not a code point.
size_t utf8_encode(char32_t code_point, char* buffer);

}  // namespace host
