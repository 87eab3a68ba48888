// kx_poll: one step of the door's supervisor.
//
// There is no thread and no timer: every output, input and wait of the
// library runs a step, and a step does, in this order, carrier, inactivity,
// the caller's minute, the sysop's keys (kernel_keys.cpp), the status line,
// the caller's received bytes and the time limit. The step is not
// re-entrant: the texts it writes run through operations that call kx_poll
// again, and those nested calls return at once. When the session has to
// end, kx_close_session normally ends the process; when it returns
// (return_on_close) the step goes on with its next item.
//
// A step runs those checks only when something may be new since the last
// ones (checks_due below); otherwise it runs the application's step hook
// and returns, so the steps around every line of a display cost next to
// nothing. This is the one place that decides what is due: a display that
// gathers its lines (door/term/gathered_output.h) asks nothing, and the
// step hands the gathered lines on before it acts.
//
// Times: calendar seconds for the idle clock, the minute clock and the
// status refresh; the BIOS tick count only for the stamp at the end of the
// step, which character output reads to run the kernel at most every few
// ticks.
#include <cstdio>

#include "door/base/base.h"
#include "door/base/library_state.h"
#include "door/base/upward.h"
#include "door/com/com.h"
#include "door/kernel/kernel.h"
#include "door/kernel/kernel_internal.h"
#include "door/kernel/status.h"
#include "door/kernel/sysop_console.h"
#include "door/plat/plat.h"
#include "door/scrn/scrn.h"
#include "door/term/gathered_output.h"
#include "door/term/input_buffer.h"
#include "host/clock.h"
#include "host/host.h"
#include "host/idle.h"
#include "host/keyboard.h"
#include "kestrix/control.h"

namespace kestrix::kernel {

KernelState kernel_state = {};

namespace {

constexpr int64_t kStatusRefreshSeconds = 3;
constexpr int64_t kMinuteSeconds = 60;
constexpr int16_t kLastWarnedMinute = 3;
constexpr int64_t kDueSlackMs = 10;

bool remote() { return kx_control.baud != 0; }
bool inhibited(uint16_t bit) { return (kx_control.inhibit_flags & bit) != 0; }

void check_carrier() {
  if (!remote() || inhibited(KX_INHIBIT_CARRIER_CHECK)) return;
  if (kx_port_carrier() == 0) end_session_for(Ending::CarrierLost);
}

void check_inactivity(int64_t now) {
  KernelState& k = kernel_state;
  const uint16_t limit = kx_control.inactivity_seconds;
  if (limit != k.inactivity_limit_seen) {
    // Switching the limit on starts the idle clock afresh.
    if (k.inactivity_limit_seen == 0) last_activity_time = now;
    k.inactivity_limit_seen = limit;
  }
  const int64_t deadline = last_activity_time + limit;
  if (deadline < now && limit != 0) {
    show_kernel_text(kx_control.inactivity_text);
    end_session_for(Ending::Inactivity);
  } else if (deadline < now + kx_control.inactivity_warning_seconds) {
    if (!k.inactivity_warned && limit != 0) {
      show_kernel_text(kx_control.inactivity_warning_text);
      k.inactivity_warned = true;
    }
  } else {
    k.inactivity_warned = false;
  }
}

void count_minute(int64_t now) {
  KernelState& k = kernel_state;
  if (now < next_minute_time) return;
  next_minute_time += kMinuteSeconds;
  k.minute_passed = true;
  --kx_control.caller_minutes_left;
  if (kx_control.caller_minutes_left > kLastWarnedMinute || inhibited(KX_INHIBIT_TIME_LIMIT)) return;
  if (kx_control.time_warning_text == nullptr) return;
  // The text is the application's; the buffer bounds whatever it formats to.
  std::snprintf(k.time_warning, sizeof k.time_warning, kx_control.time_warning_text,
                static_cast<int>(kx_control.caller_minutes_left));
  show_kernel_text(k.time_warning);
}

}  // namespace

StatusShown status_to_show() {
  return {kx_control.caller_minutes_left, kx_control.sysop_next,         kx_control.caller_ansi,
          kx_control.caller_avatar,       kx_control.caller_keyboard_on, kx_control.caller_wants_chat};
}

namespace {

void update_status_line(int64_t now, bool refresh_at_once) {
  KernelState& k = kernel_state;
  if (!refresh_at_once) {
    const bool status_on = kx_control.status_line_on != 0;
    if (status_on != k.status_on_seen) {
      kx_show_status_line(0);
      k.status_on_seen = status_on;
    }
    if (kx_control.status_redraw) {
      kx_show_status_line(static_cast<int8_t>(status_page_now));
      kx_control.status_redraw = 0;
    }
    if (!(now > k.next_status_time || k.minute_passed || !(status_to_show() == k.status_shown))) return;
  }
  refresh_status_items(now);
}

void take_caller_input(int64_t now) {
  if (!remote()) return;
  KernelState& k = kernel_state;
  while (kx_port_input_waiting() != 0) {
    last_activity_time = now;
    const uint8_t byte = kx_port_read_byte();
    if (!kx_control.caller_keyboard_on) continue;  // dropped, but the caller was active
    input_buffer_put(byte, kKeyFromCaller);
    note_stop_pause(byte);
    k.last_key_source = kKeyFromCaller;
  }
}

// When the next step has something to do that no event brings: the
// caller's minute (which is also when the status line next shows a new
// time), the inactivity warning and limit, each in the second its test
// above first holds. Told to the idle wait, which then sleeps until the
// earliest of them (or an event). A moment already past is left out: this
// step did not act on it, and waking for it would spin. The status line's
// three-second refresh is no such moment: while the door waits, nothing it
// shows changes but through a key or a minute, and what the application
// changed before the wait is refreshed at once (update_status_line).
void report_next_due(int64_t now) {
  const KernelState& k = kernel_state;
  int64_t due = INT64_MAX;
  const auto consider = [&](int64_t second) {
    if (second > now && second < due) due = second;
  };
  consider(next_minute_time);
  if (const uint16_t limit = kx_control.inactivity_seconds; limit != 0) {
    const int64_t deadline = last_activity_time + limit;
    consider(deadline + 1);
    if (!k.inactivity_warned) consider(deadline - kx_control.inactivity_warning_seconds + 1);
  }
  // A little past the second, so that the clock the step reads has moved.
  // A moment too far off to count in milliseconds ("never", as a session
  // that charges no minutes sets it) is no moment to wake for.
  constexpr int64_t kLatestDueSecond = (INT64_MAX - kDueSlackMs) / 1000;
  if (due <= kLatestDueSecond) host::idle().due_at(due * 1000 + kDueSlackMs);
}

void check_time_up() {
  if (kx_control.caller_minutes_left > 0 || inhibited(KX_INHIBIT_TIME_LIMIT)) return;
  show_kernel_text(kx_control.time_up_text);
  end_session_for(Ending::TimeUp);
}

StepInputs step_inputs() {
  const KernelState& k = kernel_state;
  return {kx_control.baud,
          kx_control.inhibit_flags,
          kx_control.inactivity_seconds,
          kx_control.inactivity_warning_seconds,
          kx_control.caller_minutes_left,
          kx_control.status_line_on,
          kx_control.status_redraw,
          status_page_now,
          k.minute_passed,
          k.chat_request,
          k.in_hook,
          last_activity_time,
          next_minute_time};
}

// Whether anything but the output may be new since the last checks (the
// list below, less its first item).
bool news_since_checks(int64_t now_ms) {
  const LastChecks& last = kernel_state.last_checks;
  return !last.done || now_ms != last.at_ms || cpu_yields != last.yields || host::keyboard().holds_keys() ||
         !(step_inputs() == last.inputs);
}

// Sends to the port and lines a display gathered for one: either is output
// flowing.
uint32_t output_so_far() { return port_sends + output_gathered; }

// Whether this step has anything to check. While a door sends, the paced
// line below both drivers looks at the line once a millisecond and answers
// carrier and input from that look in between, and nothing the checks time
// in seconds can fall due within the same millisecond either; so a step in
// the millisecond of the last checks learns nothing new from them, unless
//   - nothing was sent or gathered since them: a door that is not sending has the line
//     asked every time, as the paced line does;
//   - the door gave its time slice away: the wait may have brought input,
//     a key or a signal, and the line is looked at afresh after it;
//   - a key waits in the keyboard's queue (the console's own keys are read
//     at most once a millisecond anyway);
//   - a field the checks act on changed (the application turned the status
//     line on, took minutes away, set an inactivity limit...).
bool checks_due(int64_t now_ms) {
  return output_so_far() == kernel_state.last_checks.sends || news_since_checks(now_ms);
}

void note_checks(int64_t at_ms) {
  kernel_state.last_checks = {true, at_ms, output_so_far(), cpu_yields, step_inputs()};
}

// The caller's bytes while the door is away from its application: they
// show the caller is there, and go, as the program run discards its input
// afterwards anyway.
void drop_caller_input(int64_t now) {
  if (!remote()) return;
  while (kx_port_input_waiting() != 0) {
    last_activity_time = now;
    kx_port_read_byte();
  }
}

}  // namespace

bool watch_caller_while_away(bool charged) {
  const kestrix::PublicOperation operation;
  KernelState& k = kernel_state;
  const bool was_in_kernel = k.in_kernel;
  k.in_kernel = true;  // the warnings' own output runs no step
  const int64_t now = host::clock().seconds();
  // Each ending may return (return_on_close): nothing is looked at after it.
  check_carrier();
  if (session_started) drop_caller_input(now);
  if (session_started) check_inactivity(now);
  if (session_started && charged) count_minute(now);
  if (session_started) check_time_up();
  if (session_started) report_next_due(now);
  k.in_kernel = was_in_kernel;
  return session_started != 0;
}

void refresh_status_items(int64_t now) {
  KernelState& k = kernel_state;
  k.next_status_time = now + kStatusRefreshSeconds;
  k.minute_passed = false;
  k.status_shown = status_to_show();
  describe_console_session();
  if (!kx_control.status_line_on || status_page_now == kNoStatusPage) return;
  kx_save_screen_state();
  phys_set_window(1, 1, kScreenColumns, kScreenRows);
  phys_show_cursor(0);
  if (kx_control.active_status_drawer) {
    kx_control.active_status_drawer(static_cast<uint8_t>(kRefreshPage0 + status_page_now));
  }
  kx_restore_screen_state();
  phys_show_cursor(1);
}

void note_stop_pause(uint8_t key) {
  switch (key) {
    case 3:   // Ctrl-C
    case 11:  // Ctrl-K
    case 24:  // Ctrl-X
    case 'S':
    case 's':
      stop_pause_request = 's';
      break;
    case 'P':
    case 'p':
      stop_pause_request = 'p';
      break;
    default:
      break;
  }
}

}  // namespace kestrix::kernel

namespace kestrix {

void kernel_start_clocks(int64_t now) {
  kernel::KernelState& k = kernel::kernel_state;
  k.next_status_time = now + kernel::kStatusRefreshSeconds;
  last_activity_time = now;
  next_minute_time = now + kernel::kMinuteSeconds;
  k.status_on_seen = true;
  k.status_shown = kernel::status_to_show();  // as the first drawing shows them
}

}  // namespace kestrix

using namespace kestrix;
using namespace kestrix::kernel;

bool kestrix::in_kernel_step() { return kernel_state.in_kernel; }

void kestrix::run_kernel_step() {
  const kestrix::PublicOperation operation;
  ensure_session();
  KernelState& k = kernel_state;
  if (k.in_kernel) return;
  k.in_kernel = true;

  // Whatever the step does comes after the lines a display gathered: they
  // go first, and the application finds them sent (and on the local
  // screen when it reads it).
  if (kx_control.kernel_step_hook) {
    hand_on_gathered_output();
    kx_control.kernel_step_hook();
  }
  const int64_t now_ms = host::clock().coarse_ms();
  if (!checks_due(now_ms)) {
    k.in_kernel = false;
    return;
  }
  hand_on_gathered_output();
  int64_t now = now_ms / 1000;  // host::clock().seconds()

  check_carrier();
  check_inactivity(now);
  count_minute(now);
  const KeyOutcome keys = take_local_keys(now);
  update_status_line(now, keys == KeyOutcome::RefreshStatus);
  take_caller_input(now);
  check_time_up();
  report_next_due(now);

  kx_control.last_kernel_tick = host::clock().ticks();
  note_checks(now_ms);
  k.in_kernel = false;
}
