// kx_page_sysop: the caller asks for the sysop.
//
// Within the paging hours (or always, or never, by paging_mode) the door
// asks for a reason, logs the page and rings at the console about once a
// second for page_duration rounds: a dot and a bell to both screens each
// round. The sysop answers with the chat key; the kernel, which runs inside
// every write and wait here, starts the chat, and the chat marks the page
// answered so that the ringing stops at its next look. The waits between
// rings run the kernel and give the processor away; they never spin.
#include "door/base/base.h"
#include "door/base/library_state.h"
#include "door/base/upward.h"
#include "door/com/com.h"
#include "door/kernel/chat.h"
#include "door/kernel/chat_internal.h"
#include "door/kernel/kernel.h"
#include "door/kernel/kernel_internal.h"
#include "door/kernel/status.h"
#include "door/plat/plat.h"
#include "door/term/input.h"
#include "door/term/output.h"
#include "host/clock.h"
#include "host/host.h"
#include "host/idle.h"
#include "kestrix/control.h"

namespace kestrix::chat {

bool page_answered = false;

namespace {

enum : uint8_t { kPagingNever = 0, kPagingAlways = 1, kPagingInHours = 2 };
constexpr uint8_t kNoPagingPage = 0xFF;
constexpr uint16_t kReasonLength = 77;
constexpr uint8_t kHorizontalLine = 0xC4;
constexpr uint32_t kTicksPerRing = 18;  // a little under a second
constexpr int kLogPage = 8;

void write_text(const char* text) {
  if (text) kx_write_text(text);
}

void wait_for_enter() {
  write_text(kx_control.press_enter_text);
  kx_read_choice("\r\n");
}

bool ask_reason() {
  write_text(kx_control.chat_reason_prompt);
  kx_set_colour(kx_control.chat_caller_colour);
  kx_write_char('[');
  const bool graphics = kx_control.caller_ansi || kx_control.caller_avatar;
  kx_write_repeated(graphics ? kHorizontalLine : '-', kReasonLength);
  kx_write_char(']');
  kx_write_text("\n\r ");
  kx_read_line(kx_control.chat_reason, kReasonLength, ' ', 255);
  return kx_control.chat_reason[0] != '\0';
}

// Runs the kernel until more than a ring's ticks have passed, or the count
// went back (midnight).
void wait_one_ring(uint32_t started) {
  for (;;) {
    kx_poll();
    const uint32_t now = host::clock().ticks();
    if (now - started > kTicksPerRing || now < started) return;
    // The ring ends with the tick after kTicksPerRing: the wait need not
    // wake before it (a tick is 1000 / 18.2 ms; one more for the rounding).
    const uint32_t ticks_left = started + kTicksPerRing + 1 - now;
    host::idle().due_at(host::clock().now_ms() + (ticks_left * 10000 + 181) / 182 + 1);
    kestrix::release_time_slice();
  }
}

// True when the chat answered the page.
bool ring() {
  for (int round = 0; round < kx_control.page_duration; ++round) {
    const uint32_t started = host::clock().ticks();
    kx_write_char('.');
    if (page_answered) return true;
    kx_write_char(7);  // a beep at the console and at the caller's terminal
    if (page_answered) return true;
    wait_one_ring(started);
  }
  return false;
}

}  // namespace

bool outside_paging_hours(uint16_t minute, uint16_t start, uint16_t end) {
  if (start < end) return minute < start || minute >= end;
  if (start > end) return minute < start && minute >= end;
  return false;
}

bool paging_refused(uint16_t minute_of_day) {
  switch (kx_control.paging_mode) {
    case kPagingAlways:
      return false;
    case kPagingInHours:
      return outside_paging_hours(minute_of_day, kx_control.page_start_minute,
                                  kx_control.page_end_minute);
    case kPagingNever:
    default:
      return true;
  }
}

}  // namespace kestrix::chat

using namespace kestrix;

void kx_page_sysop() {
  const kestrix::PublicOperation operation;
  ensure_session();
  const int16_t remembered = kx_control.current_attribute;
  kx_clear_screen();
  kx_set_colour(kx_control.chat_sysop_colour);

  const host::LocalTime local = host::clock().local_now();
  const uint16_t minute_of_day = static_cast<uint16_t>(local.hour * 60 + local.minute);
  if (chat::paging_refused(minute_of_day)) {
    chat::write_text(kx_control.sysop_away_text);
    chat::wait_for_enter();
    kx_set_colour(remembered);
    return;
  }

  if (!chat::ask_reason()) {
    kx_set_colour(remembered);
    return;
  }
  kx_control.caller_wants_chat = 1;
  kernel::kernel_state.minute_passed = true;  // the status line shows the request now
  kx_poll();
  if (log_event_hook) log_event_hook(chat::kLogPage);

  kx_set_colour(kx_control.chat_sysop_colour);
  chat::write_text(kx_control.paging_text);
  if (kx_control.paging_status_page != chat::kNoPagingPage &&
      status_page_now != kNoStatusPage) {
    kx_show_status_line(static_cast<int8_t>(kx_control.paging_status_page));
  }

  ++kx_control.page_count;
  chat::page_answered = false;
  if (!chat::ring()) {
    chat::write_text(kx_control.no_response_text);
    chat::wait_for_enter();
    kx_write_text("\n\r\n\r");
  }
  kx_set_colour(remembered);
}
