// Delivering the door's last bytes before the session lets go of the line
// (see port_deliver_output in com.h).
//
// A caller may read slowly or start reading late, so "done" is nothing left
// on the way, not a time: the wait lasts as long as bytes keep moving.
// Moving is any change in what is on its way: with nothing new being sent,
// the count changes only when the caller (or the line's far end) takes
// bytes, or when a stage hands bytes on because the next one took some.
// Once nothing is on its way, what the caller may not have read yet (a
// pty's reader, which the door cannot see) is waited for as the line
// estimates it: that count goes down with time, so it moves too.
#include "door/com/com.h"
#include "host/clock.h"
#include "host/host.h"
#include "host/idle.h"
#include "kestrix/control.h"

void kestrix::port_deliver_output() {
  if (kx_control.baud == 0) return;
  host::Clock& clock = host::clock();
  int64_t start = clock.now_ms();
  int64_t last_moved = start;
  const auto still_to_go = [] {
    const size_t on_its_way = port_output_on_its_way();
    return on_its_way != 0 ? on_its_way : port_output_unconfirmed();
  };
  size_t left = still_to_go();
  while (left != 0) {
    const int64_t now = clock.now_ms();
    // A clock set back starts both bounds again rather than stretching them.
    if (now < start) start = now;
    if (now < last_moved) last_moved = now;
    if (now - last_moved >= kDeliveryStallMs || now - start >= kDeliveryLimitMs) return;
    host::idle().due_at(now + host::kIdleSliceMs);
    host::idle().wait(host::kUntilDue);
    const size_t now_left = still_to_go();
    if (now_left != left) last_moved = clock.now_ms();
    left = now_left;
  }
}
