// Platform services (module plat): multitasker detection and time-slice
// release, directory scans with file times, DOS find first/next, and the
// DOS packed time. The rest of the library calls these instead of the
// machine; they reach the machine through the host services.
//
// The operations an application may call are public (kestrix/plat.h); what
// follows is what only the library uses.
#pragma once

#include <cstdint>

#include "host/files.h"
#include "kestrix/plat.h"

namespace kestrix {

// 0 none, 1 DESQview, 2 Windows enhanced mode, 3 OS/2. Set once by
// detect_multitasker at session start; read by kx_yield_cpu and the local
// screen.
enum : uint8_t {
  kMultitaskerNone = 0,
  kMultitaskerDesqview = 1,
  kMultitaskerWindows = 2,
  kMultitaskerOs2 = 3,
};
extern uint8_t multitasker_kind;

// mode 0 exists, 2 append, 4 read, other update; 0 passes, -1 fails.
int file_access_test(const char* path, int mode);

// The library's own waits give the time slice away with this: the idle
// wait sleeps until an event (line, console, signal) or the next moment that
// falls due. kx_yield_cpu, for an application's loop, returns at once.
void release_time_slice();

// release_time_slice for a loop that polls something no descriptor tells of
// (the last bytes leaving the line, carrier going after DTR drops): the wait
// ends within a slice so the loop can look again.
void yield_cpu_briefly();

// Counts the time-slice releases (kx_yield_cpu and the library's waits):
// whatever the wait brought is for the next kernel step to look at.
extern uint32_t cpu_yields;

}  // namespace kestrix

static_assert(size_t{KX_FIND_BLOCK_SIZE} == host::kFindBlockSize, "a door's find block is the files service's");

void detect_multitasker();
