// Kestrix: the door-session library's public header, the one a door
// includes (from C11 or C++17 and later).
//
// A BBS starts a door for one caller with a drop file and a connection; the
// library reads both and the door's configuration, talks to the caller,
// mirrors the caller's screen on the sysop's console with a status line,
// watches carrier, time and inactivity, and ends with the exit code that
// tells the BBS what happened. Door and library share one record, the
// control block kx_control (kestrix/control.h); the operations are grouped
// by the module that offers them, each in its own header, all included
// here. Everything is declared with C linkage.
#ifndef KESTRIX_KESTRIX_H
#define KESTRIX_KESTRIX_H

#include "kestrix/version.h"
#include "kestrix/control.h"
#include "kestrix/session.h"  // session start and end, configuration, log, caller's terminal
#include "kestrix/kernel.h"   // kernel step, status line, page and chat, programs, console
#include "kestrix/term.h"     // output, formatted output, input, display files, emulator
#include "kestrix/com.h"      // serial port
#include "kestrix/scrn.h"     // local screen state
#include "kestrix/plat.h"     // files, time, time-slice release, directory scans
#include "kestrix/util.h"     // string utilities

#endif
