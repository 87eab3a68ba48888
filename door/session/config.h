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

// Values the configuration gave that session start and the drop-file step
// use: null when the key was not given.
const char* configured_sysop_name();
const char* configured_system_name();

}  // namespace kestrix
