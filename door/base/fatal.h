// Fatal start-up errors: one line beginning "Critical Error [Kestrix]: " and
// one more line end on standard error (the sysop's terminal, or the BBS's
// log of the door), the same line in the door's log once the configuration
// has been read, then the process ends with critical_errorlevel. Used for no
// memory, no drop file and serial port errors, all before the session is
// fully up, so before the sysop's console is drawn.
#pragma once

namespace kestrix {
// `message` ends in its own "\n", as the texts are given.
[[noreturn]] void fatal_start_error(const char* message);
}
