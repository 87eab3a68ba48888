// Kestrix: what the caller sees and types (module term): output and
// attributes, formatted output with colour codes, input, display files and
// the local terminal emulator.
//
// Every byte a door sends goes to the caller (in a remote session) and to
// the local screen, which mirrors the caller's; every operation runs the
// kernel step. What an operation queued for the caller has left for the
// line by the time it returns. Texts are code page 437; the library turns
// them into what the caller's terminal reads. An attribute is a PC text
// attribute (foreground in bits 0-2, bright in bit 3, background in bits
// 4-6, blink in bit 7); -1 means none.
#ifndef KESTRIX_TERM_H
#define KESTRIX_TERM_H

#include <stdint.h>

#include "kestrix/linkage.h"

KX_BEGIN_DECLS

// --- Output primitives and attributes ---

// `length` bytes to the caller; with `local_echo` drawn locally too.
void kx_write_block(const char* text, int16_t length, uint8_t local_echo);
// A text to the caller and the local screen.
void kx_write_text(const char* text);
void kx_write_char(uint8_t ch);
// One byte to the caller only.
void kx_send_char(uint8_t ch);
// `count` copies of `ch` (an AVATAR repeat for an AVATAR caller).
void kx_write_repeated(uint8_t ch, uint8_t count);
// Clears the caller's screen (a form feed) and the local one, then sends
// the colour again; nothing happens for a caller known not to want screens
// cleared (caller_flags bit 1) unless always_clear_screen is set.
void kx_clear_screen(void);
// Makes the attribute current on both sides, as ANSI or AVATAR for the
// caller; nothing is sent to a caller with neither (last_error
// KX_ERR_NO_GRAPHICS).
void kx_set_colour(int16_t attribute);
// Waits until the caller's line has sent everything, or for at most
// `ticks` clock ticks (18.2 a second).
void kx_drain_output(int16_t ticks);
// Raises (1) or drops (0) DTR; dropping it hangs the line up. In a local
// session: nothing, and last_error KX_ERR_NEEDS_REMOTE.
void kx_set_dtr(uint8_t on);
// Non-zero while the caller's line has carrier; in a local session 0 and
// last_error KX_ERR_NEEDS_REMOTE.
uint16_t kx_carrier_present(void);
// The first word of `source` into `destination` (which holds it); returns
// `destination`.
char* kx_first_word(const char* source, char* destination);
// What follows the first word and the blanks after it.
const char* kx_after_first_word(const char* text);
// "jANE caller" becomes "Jane Caller", in place.
void kx_capitalise_name(char* text);

// --- Formatted output ---

// printf-style text with colour codes: a colour description between two
// colour_delimiter_char ("`bright white on blue`"), or attribute_code_char
// followed by a raw attribute byte.
void kx_print_formatted(const char* format, ...) KX_PRINTF(1, 2);
// Turns words such as "bright white on blue" into an attribute (the low
// byte of the result); *ppszStop (when not null) receives where reading
// stopped: the stop character or the text's end.
uint16_t kx_parse_colour(const char* pszText, const char** ppszStop);

// --- Input: keys, edited lines and choices from the one input buffer that
// the kernel fills from the caller and the sysop ---

// The next key; 0 when `wait` is clear and no key is waiting.
uint8_t kx_read_key(uint16_t wait);
// Waits at most `milliseconds` for a key from either side and returns it
// (last_key_was_local tells which), or 0 when the time passed without one.
// The kernel step runs on every pass, so carrier, the limits and the
// sysop's keys act as in any wait; between passes the door sleeps until the
// line, the console, a signal or the next due moment wakes it.
uint8_t kx_wait_for_key(uint32_t milliseconds);
// Waits `milliseconds` the same way, leaving typed keys in the input buffer
// for the next read.
void kx_sleep(uint32_t milliseconds);
// An edited line of at most max_length characters between `lowest` and
// `highest`; `buffer` holds at least max_length + 1 bytes.
void kx_read_line(char* buffer, uint16_t max_length, uint8_t lowest, uint8_t highest);
// Waits for one of `choices` (letters in either case) and returns it as
// `choices` holds it.
char kx_read_choice(const char* choices);
void kx_flush_input(void);

// --- Display files: NAME.RIP, NAME.AVT, NAME.ANS or NAME.ASC, whichever
// suits the caller's terminal, with page pausing and stop and pause keys ---

// 1 when a file was found and shown (also when the caller stopped it).
uint16_t kx_show_file(const char* name);
// A hot-key menu: the hot key that ended the display; else, with `wait`,
// the caller's choice among `hot_keys`; else 0.
char kx_show_menu(const char* name, const char* hot_keys, uint8_t wait);

// --- The local terminal emulator: ANSI and AVATAR drawn on the local
// screen as the caller's terminal draws them ---

// Draws `text`; with `to_caller` sends it to the caller too.
void kx_write_emulated(const char* text, uint8_t to_caller);
void kx_write_emulated_char(char ch);

KX_END_DECLS

#endif
