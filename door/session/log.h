// The log file: one header per session and one time-stamped line per event,
// appended in text mode. While the log is open it sets log_event_hook and
// log_close_hook (library_state.h), through which the rest of the library
// reaches it.
#pragma once

#include <cstdint>

bool kx_log_start();
bool kx_log_line(const char* text);
bool kx_log_event(int index);
void kx_log_stop(uint8_t errorlevel);

namespace kestrix {
// A start-up error's line, when the configuration has been read and the log
// is not open yet: a header and the line, then the log is closed again.
void log_critical_error(const char* line);
}  // namespace kestrix
