// The local terminal emulator: draws ANSI and AVATAR output on the local
// screen as the caller's terminal would, so the sysop sees the caller's
// screen.
#pragma once

#include <cstddef>
#include <cstdint>

void kx_write_emulated(const char* text, uint8_t to_caller);
void kx_write_emulated_char(char ch);

namespace kestrix {
// kx_write_emulated for `length` bytes that may hold NULs (a display file's
// line): every byte is drawn and, with `to_caller`, sent. text[length] must
// be a NUL.
void write_emulated_bytes(const char* text, size_t length, bool to_caller);
// Back to the emulator's starting state (no sequence or command pending);
// display files call it before their first line.
void emulator_reset();
}  // namespace kestrix
