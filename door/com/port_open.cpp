// Opening and closing the port: the overrides that apply to every open and
// the choice of driver.
#include "door/com/com.h"
#include "door/kestrix.h"
#include "door/pending/pending.h"
#include "door/session/library_state.h"

namespace kestrix {
// RTS/CTS: bit 1. Every open sets it; the driver is told at open.
uint8_t port_flow_control = 0;
}  // namespace kestrix

using namespace kestrix;

void kx_port_open() {
  port_flow_control = 2;
  if (locked_rate != kNoLockedRate &&
      ((kx_control.inhibit_flags & KX_INHIBIT_LOCAL_LOCKED_RATE) || kx_control.baud != 0)) {
    kx_control.baud = locked_rate;
  }
  if (port_override != kNoPortOverride) kx_control.port_number = static_cast<int8_t>(port_override);
  if (kx_control.baud == 0) return;  // local session: no port
  not_built_yet("the serial drivers");
}

void kx_port_close() {
  if (kx_control.baud == 0) return;
  not_built_yet("the serial drivers");
}
