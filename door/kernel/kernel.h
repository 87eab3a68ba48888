// The kernel step: one step of the door's supervisor, run inside every
// output, input and wait. It watches carrier, the caller's minutes and the
// inactivity limit, ends the session when they require it, handles the
// sysop's keys, moves caller bytes and sysop keys into the input buffer and
// keeps the status line current.
//
// The step alone decides what is due: it runs its checks only when
// something may be new since the last ones (kernel_step.cpp says what), and
// nothing that sends or gathers output asks it anything first. Before it
// acts (its checks, or the application's step hook) it hands on the lines
// a display gathered (door/term/gathered_output.h), so whatever it writes
// or draws comes after them.
#pragma once

#include <cstdint>

#include "door/base/upward.h"  // kx_poll, which reaches run_kernel_step through the upward record

namespace kestrix {
// The step itself; everything calls it as kx_poll().
void run_kernel_step();
// True while a kernel step runs, when kx_poll() returns at once; read it as
// kernel_step_running().
bool in_kernel_step();

// Session start's setting of the kernel clocks (calendar seconds `now`):
// status refresh in 3 s, the idle clock from now, the next minute in 60 s.
void kernel_start_clocks(int64_t now);
}  // namespace kestrix
