// The driver record back as at program start, for fixtures that run the
// internal UART driver: the rings are the driver's to keep across opens.
#pragma once

#include "door/com/uart_port.h"

namespace test {

inline void reset_uart_keeping_rings() {
  kestrix::uart_port fresh = {};
  fresh.rx_ring = kestrix::uart.rx_ring;
  fresh.rx_size = kestrix::uart.rx_size;
  fresh.tx_ring = kestrix::uart.tx_ring;
  fresh.tx_size = kestrix::uart.tx_size;
  kestrix::uart = fresh;
}

}  // namespace test
