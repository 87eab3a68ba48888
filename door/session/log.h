// The log file: one header per session and one time-stamped line per event,
// appended in text mode. While the log is open it sets log_event_hook and
// log_close_hook (library_state.h), through which the rest of the library
// reaches it.
#pragma once

#include "kestrix/session.h"  // kx_log_start, kx_log_line, kx_log_event, kx_log_stop,
                               // kx_note_problem

namespace kestrix {
// A line that must reach the log whether the application opened it or not
// (a start-up error, a signal ending during the start): into the open log,
// else, once the configuration has been read, with a header of its own
// after the notes kept so far, and the log is closed again.
void log_line_anyway(const char* line);
}  // namespace kestrix
