// The status line: the last two rows of the local screen, in pages drawn
// by a replaceable drawer. The screen state it saves around its drawing is
// the local screen's (door/scrn/scrn.h).
//
// Offers: the status rows and the door's window beside them,
// status_page_now, builtin_status_drawer.
#pragma once

#include <cstdint>

#include "door/scrn/scrn.h"  // kx_save_screen_state, kx_restore_screen_state
#include "kestrix/kernel.h"    // kx_show_status_line

namespace kestrix {
// The local screen the status line shares with the door: while a page is
// shown the door's window ends above the status rows.
inline constexpr uint8_t kScreenColumns = 80;
inline constexpr uint8_t kScreenRows = 25;
inline constexpr uint8_t kStatusFirstRow = kScreenRows - 1;
inline constexpr uint8_t kStatusLastRow = kScreenRows;
inline constexpr uint8_t kDoorLastRow = kStatusFirstRow - 1;

// The page now shown, 0-8; 8 (none) before session start.
extern uint8_t status_page_now;
// The built-in drawer.
void builtin_status_drawer(uint8_t request);
}  // namespace kestrix
