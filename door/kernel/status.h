// The status line: rows 24 and 25 of the local screen, in pages drawn by a
// replaceable drawer, and the saving and restoring of the local screen's
// state around drawing that must not disturb the door's screen.
#pragma once

#include <cstdint>

void kx_show_status_line(int8_t page);
void kx_save_screen_state();
void kx_restore_screen_state();

namespace kestrix {
// The page now shown, 0-8; 8 (none) before session start.
extern uint8_t status_page_now;
// The built-in drawer.
void builtin_status_drawer(uint8_t request);
}  // namespace kestrix
