// The sysop's keys: one pass over the local keyboard in each kernel step.
//
// A key is compared with the whole 16-bit BIOS code, first with the sysop
// keys of the table below (in its order), then the status page keys, then
// the application's own keys; any other key goes to the input buffer, a key
// without a character as two entries (0, then its scan code). A key field
// of 0 means no key: the BIOS gives code 0 for Ctrl-Break, which must not
// hang the caller up because an application cleared a key.
#include <algorithm>

#include "door/base/base.h"
#include "door/base/library_state.h"
#include "door/base/upward.h"
#include "door/kernel/chat.h"
#include "door/kernel/kernel_internal.h"
#include "door/kernel/program.h"
#include "door/kernel/status.h"
#include "door/term/input_buffer.h"
#include "door/term/output.h"
#include "host/clock.h"
#include "host/host.h"
#include "host/keyboard.h"
#include "kestrix/control.h"

namespace kestrix::kernel {
namespace {

constexpr int16_t kMostMinutes = 1440;
constexpr int kLogShellStart = 6;
constexpr int kLogShellEnd = 7;

// What the key loop does after a key.
enum class Next : uint8_t { NextKey, RefreshStatus, LeaveLoop };

bool inhibited(uint16_t bit) { return (kx_control.inhibit_flags & bit) != 0; }

void log_event(int index) {
  if (log_event_hook) log_event_hook(index);
}

Next hang_up() {
  end_session_for(Ending::Hangup);
  return Next::LeaveLoop;
}

Next drop_to_bbs() {
  end_session_for(Ending::DropToBbs);
  return Next::LeaveLoop;
}

Next lock_out() {
  kx_control.caller_security = 0;
  end_session_for(Ending::Lockout);
  return Next::LeaveLoop;
}

Next run_shell() {
  if (kernel_state.in_hook) return Next::NextKey;
  log_event(kLogShellStart);
  run_application_hook(kx_control.before_shell_hook);
  if (kx_control.shell_wait_text) kx_write_text(kx_control.shell_wait_text);
  // The program run reads the flag to move the minute clock on by the time
  // away, so the sysop's shell costs the caller nothing.
  sysop_shell_active = 1;
  kx_run_program(0, sysop_shell_program(), nullptr, nullptr);
  sysop_shell_active = 0;
  if (kx_control.shell_return_text) kx_write_text(kx_control.shell_return_text);
  run_application_hook(kx_control.after_shell_hook);
  log_event(kLogShellEnd);
  return Next::NextKey;
}

Next chat() {
  if (kernel_state.in_hook) {
    // Pressed twice during a hook, the request cancels itself.
    kernel_state.chat_request = !kernel_state.chat_request;
  } else {
    act_on_chat_key();
  }
  return Next::NextKey;
}

Next toggle_sysop_next() {
  kx_control.sysop_next = !kx_control.sysop_next;
  return Next::RefreshStatus;
}

Next end_chat() {
  kx_control.chat_active = 0;
  return Next::NextKey;
}

Next toggle_caller_keyboard() {
  kx_control.caller_keyboard_on = !kx_control.caller_keyboard_on;
  return Next::RefreshStatus;
}

Next more_time() {
  if (kx_control.caller_minutes_left < kMostMinutes) ++kx_control.caller_minutes_left;
  return Next::RefreshStatus;
}

Next less_time() {
  if (kx_control.caller_minutes_left > 0) --kx_control.caller_minutes_left;
  return Next::RefreshStatus;
}

// A null field stands for ESC, which ends a chat only while one runs.
struct SysopKey {
  uint16_t kx_control_record::*field;
  Next (*action)();
};
constexpr SysopKey kSysopKeys[] = {
    {&kx_control_record::hangup_key, hang_up},
    {&kx_control_record::drop_to_bbs_key, drop_to_bbs},
    {&kx_control_record::shell_key, run_shell},
    {&kx_control_record::chat_key, chat},
    {&kx_control_record::sysop_next_key, toggle_sysop_next},
    {nullptr, end_chat},
    {&kx_control_record::lockout_key, lock_out},
    {&kx_control_record::keyboard_off_key, toggle_caller_keyboard},
    {&kx_control_record::more_time_key, more_time},
    {&kx_control_record::less_time_key, less_time},
};

bool matches(const SysopKey& entry, uint16_t key) {
  if (entry.field == nullptr) return (key & 0xFF) == kEscape && kx_control.chat_active;
  const uint16_t assigned = kx_control.*entry.field;
  return assigned != 0 && assigned == key;
}

bool status_page_key(uint16_t key) {
  for (int page = 0; page < KX_STATUS_PAGE_COUNT; ++page) {
    if (kx_control.status_page_keys[page] == 0 || kx_control.status_page_keys[page] != key) continue;
    if (page != status_page_now && kx_control.status_line_on) {
      kx_show_status_line(static_cast<int8_t>(page));
    }
    return true;
  }
  return false;
}

bool custom_key(uint16_t key) {
  const int count = std::min<int>(kx_control.custom_key_count, KX_CUSTOM_KEY_MAX);
  for (int i = 0; i < count; ++i) {
    if (kx_control.custom_keys[i] == 0 || kx_control.custom_keys[i] != key) continue;
    kx_control.last_custom_key = key;
    if (kx_control.active_status_drawer) kx_control.active_status_drawer(kDrawerCustomKey);
    if (kx_control.custom_key_functions[i]) kx_control.custom_key_functions[i]();
    return true;
  }
  return false;
}

void pass_to_input(uint16_t key) {
  if (kx_control.local_key_hook) {
    kx_control.local_key_hook(key);
  }
  if (inhibited(KX_INHIBIT_LOCAL_INPUT)) return;
  const uint8_t character = static_cast<uint8_t>(key & 0xFF);
  if (character != 0) {
    input_buffer_put(character, kKeyFromLocal);
    note_stop_pause(character);
  } else {
    input_buffer_put(0, kKeyFromLocal);
    input_buffer_put(static_cast<uint8_t>(key >> 8), kKeyFromLocal);
  }
  kernel_state.last_key_source = kKeyFromLocal;
}

Next dispatch(uint16_t key) {
  for (const SysopKey& entry : kSysopKeys) {
    if (matches(entry, key)) return entry.action();
  }
  if (!status_page_key(key) && !custom_key(key)) pass_to_input(key);
  return Next::NextKey;
}

}  // namespace

void run_application_hook(void (*hook)()) {
  if (hook == nullptr) return;
  KernelState& k = kernel_state;
  const bool was_in_kernel = k.in_kernel;
  const bool was_in_hook = k.in_hook;
  k.in_hook = true;
  k.in_kernel = false;
  hook();
  k.in_kernel = was_in_kernel;
  k.in_hook = was_in_hook;
}

void act_on_chat_key() {
  if (kx_control.chat_active) {
    kx_control.chat_active = 0;  // the running chat ends at its next pass
    return;
  }
  // The chat runs its own steps of the kernel.
  kernel_state.in_kernel = false;
  kx_chat();
  kernel_state.in_kernel = true;
}

KeyOutcome take_local_keys(int64_t& now) {
  KernelState& k = kernel_state;
  host::Keyboard& keyboard = host::keyboard();
  for (;;) {
    if (k.chat_request && !k.in_hook) {
      k.chat_request = false;
      act_on_chat_key();
      now = host::clock().seconds();
    }
    uint16_t key = 0;
    if (inhibited(KX_INHIBIT_LOCAL_KEYBOARD) || !keyboard.key_waiting(&key)) {
      return KeyOutcome::NoMoreKeys;
    }
    key = keyboard.read_key();
    last_activity_time = now;
    const Next next = dispatch(key);
    // The shell and a chat may have lasted minutes; the rest of the step
    // (the idle clock above all) must not work with the time before them.
    now = host::clock().seconds();
    if (next == Next::RefreshStatus) return KeyOutcome::RefreshStatus;
    if (next == Next::LeaveLoop) return KeyOutcome::NoMoreKeys;
  }
}

}  // namespace kestrix::kernel
