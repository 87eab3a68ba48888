// Fatal start-up errors: one line beginning "Critical Error [Kestrix]: " and
// one more line end on standard output, then the process ends with
// critical_errorlevel. Used for no memory, no drop file and serial port
// errors, all before the session is fully up.
#pragma once

namespace kestrix {
// `message` ends in its own "\n", as the texts are given.
[[noreturn]] void fatal_start_error(const char* message);
}
