// Display files: NAME.RIP, NAME.AVT, NAME.ANS or NAME.ASC shown in the form
// that suits the caller's terminal, with page pausing, stop and pause keys
// and hot-key menus. kx_show_file and kx_show_menu are public
// (kestrix/term.h); the rest is door/term/display_internal.h.
#pragma once

#include "kestrix/term.h"
