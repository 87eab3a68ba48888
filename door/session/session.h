// Session start and end.
//
// kx_open_session starts the session once (two phases around the
// configuration reader); every library operation calls ensure_session()
// first, so any of them may be a door's first call. kx_close_session ends
// it: time settled, drop file written back, log closed, line hung up when
// asked, screen restored, port closed, process ended with the errorlevel.
#pragma once

#include <cstdint>

#include "door/session/library_state.h"

void kx_open_session();
void kx_close_session(uint8_t errorlevel, uint8_t hang_up);
// A start-up error the door cannot get past (a bad command line, say):
// the "Critical Error [Kestrix]: " line with `message` (which ends in its
// own "\n" and may add a second line) and the exit with
// critical_errorlevel.
[[noreturn]] void kx_critical_error(const char* message);

namespace kestrix {

inline void ensure_session() {
  if (!session_started) kx_open_session();
}

// Registered with the exit list at session start.
void session_exit_hook();

// Unsigned 32-bit division; either output may be null. False (outputs
// untouched) when the divisor is 0.
bool divide_u32(uint32_t* quotient, uint32_t* remainder, uint32_t dividend, uint32_t divisor);

}  // namespace kestrix
