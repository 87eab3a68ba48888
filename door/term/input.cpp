// Input: single keys, edited lines and one-of-a-set answers, all taken from
// the one input buffer that the kernel step fills with the caller's bytes
// and the sysop's keys, so that a door never needs to know which side
// typed (last_key_was_local tells it when it asks).
//
// The key, line and choice waits have no time-out of their own: each runs
// the kernel step on every pass, and the kernel ends the session on carrier
// loss, inactivity and time-up. kx_wait_for_key and kx_sleep add a time-out
// of the application's. Between passes the door sleeps in the idle wait,
// which the line, the console, a signal or the next due moment wakes.
//
// Offers: kx_read_key, kx_wait_for_key, kx_sleep, kx_read_line,
// kx_read_choice, kx_flush_input.
#include "door/base/base.h"
#include "door/base/upward.h"
#include "door/com/com.h"
#include "door/plat/plat.h"
#include "door/term/input.h"
#include "door/term/input_buffer.h"
#include "door/term/output.h"
#include "door/util/kx_assert.h"
#include "host/clock.h"
#include "host/host.h"
#include "host/idle.h"
#include "kestrix/control.h"

namespace {

constexpr const char* kRubOut = "\b \b";
constexpr const char* kLineEnd = "\n\r";

uint8_t ascii_lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c - 'A' + 'a') : c; }

bool take_key(uint8_t* key) {
  uint8_t source = 0;
  if (!kestrix::input_buffer_take(key, &source)) return false;
  kx_control.last_key_was_local = source;
  return true;
}

// Runs the kernel until `milliseconds` have passed or, with `key` given, a
// key came (true).
bool wait_with_kernel(uint32_t milliseconds, uint8_t* key) {
  const int64_t deadline = host::clock().now_ms() + milliseconds;
  for (;;) {
    kx_poll();
    if (key != nullptr && take_key(key)) return true;
    if (host::clock().now_ms() >= deadline) return false;
    host::idle().due_at(deadline);
    kestrix::release_time_slice();
  }
}

}  // namespace

uint8_t kx_read_key(uint16_t wait) {
  const kestrix::PublicOperation operation;
  kestrix::ensure_session();
  for (;;) {
    kx_poll();
    uint8_t key = 0;
    if (take_key(&key)) return key;
    if (!wait) return 0;
    kestrix::release_time_slice();
  }
}

uint8_t kx_wait_for_key(uint32_t milliseconds) {
  const kestrix::PublicOperation operation;
  kestrix::ensure_session();
  uint8_t key = 0;
  return wait_with_kernel(milliseconds, &key) ? key : 0;
}

void kx_sleep(uint32_t milliseconds) {
  const kestrix::PublicOperation operation;
  kestrix::ensure_session();
  wait_with_kernel(milliseconds, nullptr);
}

void kx_read_line(char* buffer, uint16_t max_length, uint8_t lowest, uint8_t highest) {
  const kestrix::PublicOperation operation;
  kestrix::ensure_session();
  if (buffer == nullptr) {
    kx_control.last_error = KX_ERR_NULL_PARAMETER;
    return;
  }
  uint16_t entered = 0;
  for (;;) {
    const uint8_t key = kx_read_key(1);
    if (key == kestrix::kCarriageReturn) {
      buffer[entered] = '\0';
      kx_write_text(kLineEnd);
      return;
    }
    if (key == kestrix::kBackspace && entered > 0) {
      kx_write_text(kRubOut);
      --entered;
    } else if (key >= lowest && key <= highest && entered < max_length) {
      const char echo[2] = {static_cast<char>(key), '\0'};
      kx_write_text(echo);
      buffer[entered++] = static_cast<char>(key);
    }
  }
}

char kx_read_choice(const char* choices) {
  const kestrix::PublicOperation operation;
  kestrix::ensure_session();
  KX_ASSERT("term", choices != nullptr);
  for (;;) {
    const uint8_t key = ascii_lower(kx_read_key(1));
    for (const char* choice = choices; *choice != '\0'; ++choice) {
      if (ascii_lower(static_cast<uint8_t>(*choice)) == key) return *choice;
    }
  }
}

void kx_flush_input() {
  kestrix::ensure_session();
  kestrix::input_buffer_flush();
  if (kx_control.baud != 0) kx_port_flush_input();
  kx_poll();
}
