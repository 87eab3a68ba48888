// Session end: settle the caller's time, write the drop file back, close the
// log, hang up when asked, restore the local screen, close the port and end
// the process with the errorlevel.
//
// Ending means delivering: before DTR drops, and before the port closes on
// an ending without hang-up, what the door sent is given the time to reach
// the caller (port_deliver_output: as long as the caller keeps taking bytes,
// within its stated bounds), whichever way the session ends.
#include <cstring>

#include "door/base/upward.h"
#include "door/com/com.h"
#include "door/kernel/status.h"
#include "door/plat/plat.h"
#include "door/scrn/scrn.h"
#include "door/session/dropfile.h"
#include "door/session/dropfile_lines.h"
#include "door/session/exitinfo.h"
#include "door/session/session.h"
#include "door/term/output.h"
#include "door/util/util.h"
#include "host/clock.h"
#include "host/files.h"
#include "host/host.h"
#include "host/notes.h"
#include "host/process.h"
#include "kestrix/control.h"

namespace kestrix {
namespace {

constexpr uint8_t kPlainExitErrorlevel = 6;
constexpr int kCarrierDropSeconds = 5;

// The hang-up window's corners; width 0 when it is not open.
struct HangupWindow {
  int16_t left = 0, right = 0;
  void* saved = nullptr;
};

void settle_minutes() {
  // In the range a drop file can carry, however much the cap held back.
  kx_control.caller_minutes_left =
      dropfile_lines::clamp_minutes_left(int64_t{kx_control.caller_minutes_left} + kx_control.minutes_held_back);
  uint32_t elapsed_minutes = 0;
  const int64_t elapsed = host::clock().seconds() - session_start_time;
  divide_u32(&elapsed_minutes, nullptr, static_cast<uint32_t>(elapsed < 0 ? 0 : elapsed), 60);
  kx_control.caller_minutes_used = static_cast<int16_t>(
      kx_control.caller_minutes_used + start_minutes_left - kx_control.caller_minutes_left -
      static_cast<int16_t>(elapsed_minutes));
}

HangupWindow open_hangup_window() {
  HangupWindow window;
  const char* text = kx_control.hangup_window_text;
  if (!text) return window;
  const int16_t width = static_cast<int16_t>(std::strlen(text) + 4);
  window.left = static_cast<int16_t>(40 - width / 2);
  window.right = static_cast<int16_t>(window.left + width - 1);
  window.saved = phys_open_popup(window.left, 10, window.right, 14, 0x19, "", 0x19);
  if (window.saved) {
    phys_move_cursor(static_cast<uint8_t>(42 - width / 2), 12);
    phys_write_string(text);
    kx_restore_screen_state();
  }
  return window;
}

void return_to_start_dir() {
  if (start_dir[0] == '\0') return;
  if (start_dir[1] == ':') {
    char letter = start_dir[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    host::files().set_drive(static_cast<uint8_t>(letter - 'A'));
  }
  host::files().change_directory(start_dir);
  start_dir[0] = '\0';
}

void hang_up_line() {
  port_deliver_output();
  kx_port_set_dtr(0);
  const int64_t deadline = host::clock().seconds() + kCarrierDropSeconds;
  // Give the processor away between looks; the modem takes its time.
  while (kx_port_carrier() && host::clock().seconds() <= deadline) yield_cpu_briefly();
  kx_port_set_dtr(1);
}

}  // namespace

void session_exit_hook() {
  if (!session_started) return;
  closing_from_exit_hook = 1;
  kx_close_session(kx_control.custom_errorlevels_on ? kx_control.plain_exit_errorlevel
                                                    : kPlainExitErrorlevel,
                   0);
}

}  // namespace kestrix

using namespace kestrix;

void kx_choose_outcome(uint8_t errorlevel, uint8_t hang_up) {
  ensure_session();
  outcome_chosen = 1;
  chosen_errorlevel = errorlevel;
  chosen_hang_up = hang_up;
}

void kx_close_session(uint8_t errorlevel, uint8_t hang_up) {
  ensure_session();
  // The errorlevel is chosen: a signal from here on must not change it, nor
  // cut the write-back or the closing log line short. A session that goes on
  // afterwards keeps its signals.
  if (!kx_control.return_on_close) host::process().hold_signals(errorlevel);
  settle_minutes();
  kx_control.baud = start_baud;
  if (kx_control.before_close_hook) {
    kx_control.before_close_hook();
  }

  HangupWindow window;
  if (hang_up) window = open_hangup_window();

  return_to_start_dir();
  if (kx_control.exitinfo_loaded) save_exitinfo_bbs();
  write_back_drop_file();
  release_saved_lines();
  if (log_close_hook) log_close_hook(errorlevel);

  if (kx_control.baud != 0 && hang_up) hang_up_line();
  if (window.saved) phys_close_popup(window.left, 10, window.right, 14, window.saved);

  phys_set_window(1, 1, 80, 25);
  phys_set_attribute(7);
  if (kx_control.wipe_local_at_end) {
    phys_clear_window();
  } else {
    phys_move_cursor(1, 1);
  }
  port_deliver_output();
  kx_port_close();
  session_started = 0;
  outcome_chosen = 0;
  host::release_unheard_problems();

  if (!kx_control.return_on_close && !closing_from_exit_hook) host::process().exit(errorlevel);
}
