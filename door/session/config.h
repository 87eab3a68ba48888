// Configuration file reader.
//
// kx_read_config is the reader an application puts into config_reader:
// session start calls it, it reads the file, calls session start back for
// the second phase, then applies the values that must come after it.
// Colour descriptions ("bright white on blue") are read by
// door/term/colour.h, which formatted output shares.
#pragma once

#include <cstdint>

#include "kestrix/session.h"  // kx_read_config

namespace kestrix {

// Value readers of configuration lines.
uint32_t config_number(const char* text);
uint16_t config_hex(const char* text);
bool config_flag(const char* text);
// Up to three numbers; returns how many were read and advances *cursor.
int config_times(const char** cursor, uint16_t numbers[3]);
// A whole value that is a decimal number no larger than `most` (blanks
// around it allowed) into *number; false for anything else.
bool config_strict_number(const char* text, uint32_t most, uint32_t* number);
// A whole value that says on (empty, 1, on, yes, true) or off (0, off, no,
// false), without regard to case, into *on; false for anything else.
bool config_on_off(const char* text, bool* on);
// Says that a key's value could not be used and what the door does
// instead, as a problem for the sysop (host/notes.h).
void config_value_problem(const char* keyword, const char* value, const char* instead);

// Values the configuration gave that session start and the drop-file step
// use: null when the key was not given.
const char* configured_sysop_name();
const char* configured_system_name();

}  // namespace kestrix
