// Handing queued output to the line when a public operation returns (see
// PublicOperation in com.h).
#include "door/com/com.h"
#include "door/com/port_internal.h"
#include "host/bus.h"
#include "host/fossil.h"
#include "host/host.h"
#include "kestrix/control.h"

namespace kestrix {

int PublicOperation::depth_ = 0;

PublicOperation::~PublicOperation() {
  if (--depth_ != 0) return;
  port_hand_on_output();
}

void port_hand_on_output() {
  switch (kx_control.port_driver) {
    case kDriverFossil:
      host::fossil().service();
      break;
    case kDriverUart:
      // The handler moves the ring to the chip as the hardware would have
      // meanwhile; the bus then has the line send it.
      host::bus().flush_output();
      break;
    default:
      break;
  }
}

}  // namespace kestrix
