// Inside the program run: the steps that kx_run_program takes in turn.
//
// Principles of operation. A run is one synchronous child process: the door
// stops, the child has the machine, the door comes back. The outer sequence
// (program_run.cpp) puts the port, screen, time, input and directory back;
// the path search (program_search.cpp) finds the file by the DOS rules of
// extensions and PATH; the execution (program_exec.cpp) checks the limits of
// the DOS exec call (environment block, command tail) and hands the child to
// the host's process service.
//
// There is no swapping here. The door was swapped out of memory on DOS so
// that a big child had room; a child process here has its own address
// space, so SwappingDisable, SwappingNoEMS and SwappingDir have no effect,
// and nothing looks for EMS, free disk space or swap files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrix::program {

// Every path the search builds fits in this, the closing NUL included.
constexpr size_t kPathSize = 80;
// A PATH entry longer than this is skipped.
constexpr size_t kMaxPathEntry = 66;
// The DOS command tail: at most this many characters after the name.
constexpr size_t kMaxTail = 125;
// The environment block, each entry with its NUL and one more NUL at the end.
constexpr size_t kMaxEnvironmentBlock = 32766;

// Values of run_error.
enum : int {
  kRunNotFound = 2,
  kRunAccessDenied = 5,
  kRunNoMemory = 8,
  kRunInvalidArgument = 19,
  kRunTooLong = 20,
  kRunUnknown = 255,
};

// One attempt's outcome: the exit code 0-255, or -1 and a run error.
struct Outcome {
  int code = -1;
  int error = kRunNotFound;

  bool not_found() const { return code == -1 && error == kRunNotFound; }
};

constexpr Outcome kNotFound{-1, kRunNotFound};

// What stays the same for every attempt of one run.
struct RunRequest {
  int16_t mode = 0;
  const char* const* arguments = nullptr;    // may be null
  const char* const* environment = nullptr;  // null = the door's own
  bool on_console = false;                   // the sysop's shell
  int caller_fd = -1;                        // the caller's line, lent
  bool (*keep_waiting)() = nullptr;          // the watch while it runs elsewhere
};

// The path search: as given, then along PATH.
Outcome search_and_run(const char* path, const RunRequest& request);

// Runs the file at `path` (a DOS path that exists) and waits for it.
Outcome execute(const char* path, const RunRequest& request);

// The run error of a DOS error code that the exec step reported.
int run_error_of_dos_error(int dos_error);

}  // namespace kestrix::program
