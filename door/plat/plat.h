// Platform services (module plat): multitasker detection and time-slice
// release, directory scans with file times, DOS find first/next, and the
// DOS packed time. The rest of the library calls these instead of the
// machine; they reach the machine through the host services.
#pragma once

#include <cstdint>

#include "host/files.h"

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

// Result codes of the scan operations.
enum : int {
  KX_SCAN_OK = 0,
  KX_SCAN_NO_MEMORY = 2,
  KX_SCAN_NO_MATCH = 4,
  KX_SCAN_NO_MORE = 5,
};

// The state of one directory scan: `more` is 0 while an entry waits to be
// returned; `find_block` is the DOS find block of the search.
struct dir_info {
  uint16_t more;
  uint8_t find_block[host::kFindBlockSize];
};

// One file of a scan.
struct dir_entry {
  char name[13];        // 8.3 name, NUL-terminated
  uint16_t attributes;  // DOS attribute byte
  uint32_t modified;    // last write, calendar seconds of local time
  uint32_t size;        // bytes
};

void detect_multitasker();
// Gives the rest of the time slice away and returns at once: it never waits
// on its own (the library's waits sleep; an application that wants to wait
// uses kx_wait_for_key or kx_sleep).
void kx_yield_cpu();

int kx_scan_begin(const char* pszPath, uint16_t attributes, dir_info** phDir);
int kx_scan_next(dir_info* pDirInfo, dir_entry* pDirEntry);
void kx_scan_end(dir_info* pDirInfo);

// 0 found, -1 not found / no more.
int kx_find_first(const char* pszPath, uint8_t* pBlock, uint16_t attributes);
int kx_find_next(uint8_t* pBlock);

uint32_t kx_dos_time_to_calendar(uint16_t date, uint16_t time);
