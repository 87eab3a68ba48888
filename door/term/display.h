// Display files: NAME.RIP, NAME.AVT, NAME.ANS or NAME.ASC shown in the form
// that suits the caller's terminal, with page pausing, stop and pause keys
// and hot-key menus.
#pragma once

#include <cstdint>

// 1 when a file was found and shown (also when the caller stopped it).
uint16_t kx_show_file(const char* name);
// The hot key that ended the display; else, with wait, the caller's choice
// among hot_keys; else 0.
char kx_show_menu(const char* name, const char* hot_keys, uint8_t wait);
