// Delivering the door's last bytes before the session lets go of the line
// (see port_deliver_output in com.h).
//
// A caller may read slowly or start reading late, so "done" is nothing left
// on the way, not a time: the wait lasts as long as bytes keep moving.
// Moving is any change in what is on its way: with nothing new being sent,
// the count changes only when the caller (or the line's far end) takes
// bytes, or when a stage hands bytes on because the next one took some.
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
  size_t left = port_output_on_its_way();
  while (left != 0) {
    const int64_t now = clock.now_ms();
    // A clock set back starts both bounds again rather than stretching them.
    if (now < start) start = now;
    if (now < last_moved) last_moved = now;
    if (now - last_moved >= kDeliveryStallMs || now - start >= kDeliveryLimitMs) return;
    host::idle().due_at(now + host::kIdleSliceMs);
    host::idle().wait(host::kUntilDue);
    const size_t now_left = port_output_on_its_way();
    if (now_left != left) last_moved = clock.now_ms();
    left = now_left;
  }
}
