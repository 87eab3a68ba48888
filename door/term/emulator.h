// The local terminal emulator: draws ANSI and AVATAR output on the local
// screen as the caller's terminal would, so the sysop sees the caller's
// screen.
#pragma once

#include <cstddef>

#include "kestrix/term.h"  // kx_write_emulated, kx_write_emulated_char

namespace kestrix {
// kx_write_emulated for `length` bytes that may hold NULs (a display file's
// line): every byte is drawn and, with `to_caller`, sent. text[length] must
// be a NUL.
void write_emulated_bytes(const char* text, size_t length, bool to_caller);
// Back to the emulator's starting state (no sequence or command pending);
// display files call it before their first line.
void emulator_reset();

// The unseen screen (emulator_backlog.cpp): output drawn only on the local
// screen while nobody sees it is kept, and draw_kept_output() draws it, as
// it would have been drawn, when someone reads or draws on the screen
// (catch_up_screen() in door/scrn/scrn.h reaches it). Nothing to draw is
// nothing done.
void draw_kept_output();
// Forgets the kept output undrawn: the library's reset.
void discard_kept_output();
}  // namespace kestrix
