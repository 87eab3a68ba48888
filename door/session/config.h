// Configuration file reader and colour descriptions.
//
// kx_read_config is the reader an application puts into config_reader:
// session start calls it, it reads the file, calls session start back for
// the second phase, then applies the values that must come after it.
// kx_parse_colour turns words such as "bright white on blue" into a text
// attribute; formatted output uses it too.
#pragma once

#include <cstdint>

void kx_read_config();
// The attribute is the low byte of the result; *ppszStop (when not null)
// receives where reading stopped: the stop character or the text's end.
uint16_t kx_parse_colour(const char* pszText, const char** ppszStop);

namespace kestrix {

// The colour parser's stop character: formatted output sets it to
// colour_delimiter_char while it runs; 0 = none.
extern char colour_parse_stop;

// Value readers of configuration lines.
uint32_t config_number(const char* text);
uint16_t config_hex(const char* text);
bool config_flag(const char* text);
// Up to three numbers; returns how many were read and advances *cursor.
int config_times(const char** cursor, uint16_t numbers[3]);

// Values the configuration gave that session start and the drop-file step
// use: null when the key was not given.
const char* configured_sysop_name();
const char* configured_system_name();

}  // namespace kestrix
