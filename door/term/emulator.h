// The local terminal emulator: draws ANSI and AVATAR output on the local
// screen as the caller's terminal would, so the sysop sees the caller's
// screen.
#pragma once

#include <cstdint>

void kx_write_emulated(const char* text, uint8_t to_caller);
void kx_write_emulated_char(char ch);

namespace kestrix {
// Back to the emulator's starting state (no sequence or command pending);
// display files call it before their first line.
void emulator_reset();
}  // namespace kestrix
