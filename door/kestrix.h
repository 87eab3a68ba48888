// Kestrix: the door-session library's public header, the one an application
// includes.
//
// The control block, kx_control, is declared in door/base/control_block.h
// (with the principles of how application and library share it); each
// module declares its kx_ operations in its own header, all included here.
#pragma once

#include "door/base/control_block.h"

// ---------------------------------------------------------------------------
// Operations, by module
// ---------------------------------------------------------------------------
// Each module declares its kx_ operations in its own header; an application
// includes this one header and gets them all.

#include "door/session/session.h"    // session start and end
#include "door/session/config.h"     // configuration file
#include "door/term/colour.h"        // colour descriptions
#include "door/session/log.h"        // log
#include "door/session/caller_terminal.h"  // the caller's character set and terminal
#include "door/kernel/kernel.h"      // kernel step
#include "door/kernel/status.h"      // status line and screen state
#include "door/kernel/chat.h"        // sysop page and chat
#include "door/kernel/program.h"     // program run
#include "door/kernel/sysop_console.h"  // the console on a socket, attach and list
#include "door/term/output.h"        // output primitives and attributes
#include "door/term/format.h"        // formatted output
#include "door/term/input.h"         // input
#include "door/term/display.h"       // display files
#include "door/term/emulator.h"      // local terminal emulator
#include "door/com/com.h"            // serial port
#include "door/plat/file.h"          // files an application reads
