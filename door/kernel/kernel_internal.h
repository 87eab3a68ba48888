// The kernel's private state and the pieces of the step that the status
// line and the page and chat share with it.
//
// One instance, owned by the kernel step (kernel_step.cpp). The chat reads
// and writes in_hook, minute_passed and last_key_source; the page sets
// minute_passed so that the status line shows the request at once. Calendar
// times are whole seconds (host::clock().seconds()); the idle clock and the
// minute clock themselves are library variables (library_state.h), because
// the program run moves them too.
//
// Offers:
//   kernel_state              the record below
//   show_kernel_text          a warning or ending text to the message hook or the caller
//   end_session_for           ends the session for one of the kernel's reasons
//   refresh_status_items      the status line's periodic refresh (redraw of changing items)
//   act_on_chat_key           what the chat key does outside a hook
//   run_application_hook      an application's shell or chat hook, with in_hook set
//   take_local_keys           the sysop's keys of one step (kernel_keys.cpp)
//   note_stop_pause           the stop/pause request a key character makes
//   watch_caller_while_away   the step's watch while a program runs elsewhere
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrix::kernel {

constexpr size_t kTimeWarningSize = 80;

// What the step's checks act on besides the clock, the line and the
// keyboard: fields the application, the program run or the page may change
// between two steps. A step that finds them as the last checks left them
// has nothing new to act on there.
struct StepInputs {
  uint32_t baud;
  uint16_t inhibit_flags;
  uint16_t inactivity_seconds;
  uint16_t inactivity_warning_seconds;
  int16_t caller_minutes_left;
  uint8_t status_line_on;
  uint8_t status_redraw;
  uint8_t status_page;
  bool minute_passed;
  bool chat_request;
  bool in_hook;
  int64_t last_activity_time;
  int64_t next_minute_time;
  bool operator==(const StepInputs&) const = default;
};

// Where the step's last checks left things, so that a step with nothing
// new to look at can skip them (kernel_step.cpp says when).
struct LastChecks {
  bool done;          // false until the first checks, and after a reset
  int64_t at_ms;      // host::clock().coarse_ms() of the checks
  uint32_t sends;     // port_sends + output_gathered then
  uint32_t yields;    // cpu_yields then
  StepInputs inputs;  // as the checks left them
};

// What the status line's refresh shows of the control block, as it last
// showed it: the refresh comes at once when one of them changes.
struct StatusShown {
  int16_t caller_minutes_left;
  uint8_t sysop_next;
  uint8_t caller_ansi;
  uint8_t caller_avatar;
  uint8_t caller_keyboard_on;
  uint8_t caller_wants_chat;
  bool operator==(const StatusShown&) const = default;
};

struct KernelState {
  bool in_kernel;                 // a step is running; a nested call returns at once
  uint16_t inactivity_limit_seen; // inactivity_seconds at the last step
  bool inactivity_warned;         // the warning went out for this idle period
  bool minute_passed;             // a minute went by since the last status refresh
  int64_t next_status_time;       // refresh once the time is past this (seconds)
  StatusShown status_shown;       // what the last refresh showed
  bool status_on_seen;            // status_line_on at the last step
  bool chat_request;              // chat key pressed during a hook
  bool in_hook;                   // an application's shell or chat hook is running
  uint8_t last_key_source;        // kKeyFromLocal or kKeyFromCaller
  char time_warning[kTimeWarningSize];
  LastChecks last_checks;
};
extern KernelState kernel_state;

// The control block's fields that the refresh shows, as they are now.
StatusShown status_to_show();

// Why the kernel ends a session. kernel_ending.cpp maps each to the reason
// the log reads, the errorlevel (built-in or custom) and the hang-up.
enum class Ending : uint8_t { CarrierLost, Inactivity, Hangup, Lockout, DropToBbs, TimeUp };

// To kernel_message_hook when it is set, else to the caller and the screen.
// A null text shows nothing.
void show_kernel_text(const char* text);
// Sets exit_reason and calls kx_close_session. Returns only when the session
// end returns (return_on_close).
void end_session_for(Ending ending);
// The refresh of the page's changing items (next refresh in 3 seconds).
void refresh_status_items(int64_t now);
// The chat key outside a hook: ends a running chat, or starts one with the
// kernel open for the chat's own steps.
void act_on_chat_key();

// Calls the hook (when set) with in_hook set. The kernel stays open while it
// runs, so that carrier, time and the sysop's keys still act during a hook
// that writes or waits; in_hook keeps the shell and chat keys from acting
// (a chat key is kept as a request for after the hook).
void run_application_hook(void (*hook)());

// How the key loop of a step ended: with no key left (the status line is
// checked as usual), or after a key that changed a status item, which
// refreshes the status line at once.
enum class KeyOutcome : uint8_t { NoMoreKeys, RefreshStatus };
// `now` is read again after the shell or a chat, which take their time.
KeyOutcome take_local_keys(int64_t& now);
// Ctrl-C, Ctrl-K, Ctrl-X and S ask to stop a display; P asks to pause.
void note_stop_pause(uint8_t key);

// While the sysop's program runs on an attached console's terminal, the door
// has no child to wait for and does not sit still: this keeps the step's
// watch over the caller (carrier, inactivity with its warning, the caller's
// minute when the run is `charged`, the time limit) and ends the session as
// the step would; the caller's bytes count as activity and are dropped, and
// the sysop's keys and the status line wait, since the screen is set aside.
// False once the session has ended.
bool watch_caller_while_away(bool charged);

}  // namespace kestrix::kernel
