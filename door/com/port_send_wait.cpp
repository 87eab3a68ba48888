// The wait of a send that finds no room (see port_internal.h).
#include "door/com/port_internal.h"
#include "door/kernel/kernel.h"
#include "door/plat/plat.h"
#include "host/clock.h"
#include "host/host.h"

namespace kestrix {

SendWait::SendWait() : last_progress_(host::clock().ticks()) {}

bool SendWait::again(bool moved) {
  if (!kernel_step_running()) return true;
  const uint32_t now = host::clock().ticks();
  if (moved || now < last_progress_) last_progress_ = now;  // moved, or past midnight
  if (now - last_progress_ >= kStalledSendTicks) return false;
  kx_yield_cpu();
  return true;
}

}  // namespace kestrix
