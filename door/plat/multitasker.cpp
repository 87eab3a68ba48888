// Multitasker detection and time-slice release.
//
// Detection asks the host, in DOS's order, whether the door runs in an OS/2
// DOS session, under DESQview or under Windows in enhanced mode; the first
// that answers wins. A release then gives the rest of the time slice to
// that multitasker with its own call, or makes the DOS idle call. Each is one
// host call, since busy-wait loops yield on every pass; on this host each
// ends in the idle wait, which sleeps until an event or the next moment
// that falls due.
//
// Two callers want different things of it. An application's loop that
// yields on every pass keeps its own clock, so kx_yield_cpu returns at once:
// its release is due now, and the idle wait only hands on output, serves
// the line and looks for signals. The library's own waits (a key, room to
// send, chat, a page, its delays) release with release_time_slice, which
// sleeps until something happens or the next due moment.
#include "door/plat/plat.h"
#include "host/clock.h"
#include "host/host.h"
#include "host/idle.h"
#include "host/multitasker.h"

namespace kestrix {

uint8_t multitasker_kind = kMultitaskerNone;
uint32_t cpu_yields = 0;

}  // namespace kestrix

namespace {

constexpr uint8_t kFirstOs2Major = 10;      // OS/2 2.x reports DOS 20.x
constexpr uint8_t kDesqviewAbsent = 0xFF;   // AL of the set-date call with an impossible date
constexpr uint8_t kWindowsAbsent[] = {0x00, 0x80};

}  // namespace

void detect_multitasker() {
  host::Multitasker& machine = host::multitasker();
  const auto major = static_cast<uint8_t>(machine.dos_version() & 0xFF);
  if (major >= kFirstOs2Major) {
    kestrix::multitasker_kind = kestrix::kMultitaskerOs2;
    return;
  }
  if (machine.desqview_check() != kDesqviewAbsent) {
    kestrix::multitasker_kind = kestrix::kMultitaskerDesqview;
    return;
  }
  const uint8_t windows = machine.windows_check();
  if (windows != kWindowsAbsent[0] && windows != kWindowsAbsent[1]) {
    kestrix::multitasker_kind = kestrix::kMultitaskerWindows;
    return;
  }
  kestrix::multitasker_kind = kestrix::kMultitaskerNone;
}

void kestrix::release_time_slice() {
  ++kestrix::cpu_yields;
  host::Multitasker& machine = host::multitasker();
  switch (kestrix::multitasker_kind) {
    case kestrix::kMultitaskerDesqview:
      machine.desqview_release();
      break;
    case kestrix::kMultitaskerWindows:
      machine.windows_release();
      break;
    default:  // none, OS/2
      machine.dos_idle();
      break;
  }
}

void kx_yield_cpu() {
  host::idle().due_at(host::clock().now_ms());
  kestrix::release_time_slice();
}

void kestrix::yield_cpu_briefly() {
  host::idle().due_at(host::clock().now_ms() + host::kIdleSliceMs);
  release_time_slice();
}
