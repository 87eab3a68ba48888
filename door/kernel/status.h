// The status line: rows 24 and 25 of the local screen, in pages drawn by a
// replaceable drawer. The screen state it saves around its drawing is the
// local screen's (door/scrn/scrn.h).
#pragma once

#include <cstdint>

#include "door/scrn/scrn.h"  // kx_save_screen_state, kx_restore_screen_state
#include "kestrix/kernel.h"    // kx_show_status_line

namespace kestrix {
// The page now shown, 0-8; 8 (none) before session start.
extern uint8_t status_page_now;
// The built-in drawer.
void builtin_status_drawer(uint8_t request);
}  // namespace kestrix
