// The waits of a send that finds no room (see port_internal.h).
#include "door/base/upward.h"
#include "door/com/port_internal.h"
#include "door/plat/plat.h"
#include "host/clock.h"
#include "host/host.h"
#include "host/idle.h"

namespace kestrix {

void release_between_passes(bool moved) {
  if (moved) host::idle().due_at(host::clock().now_ms());
  release_time_slice();
}

bool SendWait::again(bool moved) {
  if (!kernel_step_running()) return true;
  const uint32_t now = host::clock().ticks();
  // The clock is read only by waits that need it: a send that finds room,
  // the usual case, costs nothing here.
  if (!started_ || moved || now < last_progress_) {  // first look, moved, or past midnight
    started_ = true;
    last_progress_ = now;
  }
  if (now - last_progress_ >= kStalledSendTicks) return false;
  release_time_slice();
  return true;
}

}  // namespace kestrix
