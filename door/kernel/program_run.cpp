// kx_run_program: run another program while the caller stays on line, and
// put the door back exactly as it was.
//
// The order matters and is kept step by step: the screen is saved before
// anything can draw on it, the port is drained and closed before the child
// could want it (a child may be given the caller's line as its standard
// descriptors, see com.h), and everything is put back (port, time, screen,
// input, directory) whatever the run's outcome, so that a program that could
// not be found leaves the door as unchanged as one that ran.
//
// Time away. For the sysop's shell, or with free_program_time, the minute
// count is moved on by the time spent, so the caller loses nothing. Any
// other run is charged by the kernel's own catch-up: next_minute_time and
// caller_minutes_left are left alone here, and the kernel, finding the
// minute boundaries in the past, takes one minute a step (with its usual
// warnings and, if the time ran out, the usual ending) until it has caught
// up. That charges exactly the minute boundaries that passed, where
// subtracting seconds / 60 here would forgive a part-minute on every run.
//
// A sysop's program that an attached console runs on its own terminal is no
// child of the door and never wants the caller's line: the port stays open
// and the door keeps watching the caller while it runs (carrier, time and
// inactivity end the session as usual, and the attacher is told), so an
// attacher that is slow to run it, or never does, cannot freeze the door.
#include <memory>
#include <new>

#include "door/base/library_state.h"
#include "door/base/upward.h"
#include "door/com/com.h"
#include "door/kernel/program.h"
#include "door/kernel/kernel_internal.h"
#include "door/kernel/program_internal.h"
#include "door/kernel/status.h"
#include "door/scrn/scrn.h"
#include "door/term/input.h"
#include "door/term/output.h"
#include "door/util/kx_assert.h"
#include "host/clock.h"
#include "host/console.h"
#include "host/files.h"
#include "host/host.h"
#include "kestrix/control.h"

namespace kestrix {
int run_error = 0;
}  // namespace kestrix

using namespace kestrix;
using namespace kestrix::program;

namespace {

constexpr size_t kScreenBytes = 4000;     // 80 x 25 cells of 2 bytes
constexpr size_t kDirectoryBytes = 256;   // "X:\" and the directory
constexpr int16_t kDrainTicks = 192;      // about 10.5 seconds

// The local screen is set aside for the child and comes back cell for cell.
void set_screen_aside(uint8_t* copy) {
  kx_save_screen_state();
  phys_set_window(1, 1, 80, 25);
  phys_get_area(1, 1, 80, 25, copy);
  phys_set_attribute(7);
  if (kx_control.wipe_local_at_end) {
    phys_clear_window();
  } else {
    phys_move_cursor(1, 1);
  }
}

void put_screen_back(const uint8_t* copy) {
  phys_set_window(1, 1, 80, 25);
  phys_put_area(1, 1, 80, 25, copy);
  kx_restore_screen_state();
}

// The current drive and directory as one path, "C:\DOORS\X". False when the
// directory does not fit; then only the drive is put back.
bool remember_directory(uint8_t* drive, char* path) {
  *drive = host::files().current_drive();
  path[0] = static_cast<char>('A' + *drive);
  path[1] = ':';
  path[2] = '\\';
  return host::files().current_directory(0, path + 3, kDirectoryBytes - 3) == host::kDosOk;
}

void return_to_directory(uint8_t drive, const char* path, bool known) {
  host::files().set_drive(drive);
  if (known) host::files().change_directory(path);
}

// The watch while a program runs on an attached console's terminal; the
// time of a free run is given back afterwards, so its minutes are not
// counted meanwhile.
bool watch_free_run() { return kestrix::kernel::watch_caller_while_away(false); }
bool watch_charged_run() { return kestrix::kernel::watch_caller_while_away(true); }

void account_for_time_away(int64_t started) {
  const int64_t now = host::clock().seconds();
  if (sysop_shell_active || kx_control.free_program_time) next_minute_time += now - started;
  last_activity_time = now;
}

}  // namespace

int kx_run_program(int16_t mode, const char* path, const char* const* arguments,
                   const char* const* environment) {
  const kestrix::PublicOperation operation;
  KX_ASSERT("program", path != nullptr);
  ensure_session();

  std::unique_ptr<uint8_t[]> screen(new (std::nothrow) uint8_t[kScreenBytes]);
  std::unique_ptr<char[]> directory(new (std::nothrow) char[kDirectoryBytes]);
  if (!screen || !directory) {
    run_error = kRunNoMemory;
    return -1;
  }

  set_screen_aside(screen.get());
  uint8_t drive = 0;
  const bool directory_known = remember_directory(&drive, directory.get());
  const int64_t started = host::clock().seconds();
  RunRequest request;
  request.mode = mode;
  request.arguments = arguments;
  request.environment = environment;
  request.on_console = sysop_shell_active != 0;
  const bool elsewhere = request.on_console && host::console().runs_sysop_programs_elsewhere();
  if (elsewhere) {
    request.keep_waiting = kx_control.free_program_time || sysop_shell_active ? watch_free_run : watch_charged_run;
  } else {
    kx_drain_output(kDrainTicks);
    kx_port_close();
  }

  // The sysop's shell is the sysop's: the caller gets nothing of it.
  if (!request.on_console) request.caller_fd = lend_caller_line();
  const Outcome outcome = search_and_run(path, request);
  take_caller_line_back();

  if (!elsewhere) kx_port_open();
  account_for_time_away(started);
  put_screen_back(screen.get());
  kx_flush_input();
  return_to_directory(drive, directory.get(), directory_known);

  if (outcome.code == -1) run_error = outcome.error;
  return outcome.code;
}
