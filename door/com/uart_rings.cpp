// The main line's half of the internal driver's rings, and the flushes.
//
// Every change of a ring's indices and count, the block copy and each IER or
// MCR change that goes with them run with interrupts disabled, so the
// handler never sees a half-made change. The one exception is the RTS raise
// after a take: the handler lowers RTS only at the high mark and the main
// line raises it only at the low mark, so the two never contend.
#include <algorithm>
#include <cstring>

#include "door/com/uart_port.h"
#include "host/bus.h"
#include "host/host.h"

namespace kestrix {
namespace {

host::Bus& bus() { return host::bus(); }

bool rts_cts() { return (uart.flow_control & kFlowRtsCts) != 0; }

void raise_rts() { bus().outp(uart.mcr_reg, bus().inp(uart.mcr_reg) | kMcrRts); }

// With interrupts disabled.
void enable_transmit_interrupt() {
  bus().outp(uart.ier_reg, bus().inp(uart.ier_reg) | kIerTransmitEmpty);
}

}  // namespace

void uart_flush_transmit() {
  bus().disable();
  if (uart.fifo_present) bus().outp(uart.iir_reg, uart.fcr_value | kFcrClearTransmit);
  uart.tx_tail = 0;
  uart.tx_head = 0;
  uart.tx_count = 0;
  bus().enable();
}

void uart_flush_receive() {
  bus().disable();
  if (uart.fifo_present) bus().outp(uart.iir_reg, uart.fcr_value | kFcrClearReceive);
  uart.rx_tail = 0;
  uart.rx_head = 0;
  uart.rx_count = 0;
  bus().enable();
}

void uart_raise_rts_after_flush() {
  if (!rts_cts()) return;
  bus().disable();
  raise_rts();
  bus().enable();
}

bool uart_has_room() { return uart.tx_count < uart.tx_size; }

uint8_t uart_take_byte() {
  bus().disable();
  const uint8_t byte = uart.rx_ring[uart.rx_tail];
  if (++uart.rx_tail >= uart.rx_size) uart.rx_tail = 0;
  --uart.rx_count;
  bus().enable();
  if (uart.rx_count <= uart.rx_low_mark && rts_cts()) raise_rts();
  return byte;
}

void uart_put_byte(uint8_t byte) {
  bus().disable();
  uart.tx_ring[uart.tx_head] = byte;
  if (++uart.tx_head >= uart.tx_size) uart.tx_head = 0;
  ++uart.tx_count;
  enable_transmit_interrupt();
  bus().enable();
}

uint16_t uart_put_block(const uint8_t* bytes, uint16_t remaining) {
  bus().disable();
  const uint16_t room = static_cast<uint16_t>(uart.tx_size - uart.tx_count);
  const uint16_t n = std::min(remaining, room);
  const uint16_t first = std::min<uint16_t>(n, static_cast<uint16_t>(uart.tx_size - uart.tx_head));
  std::memcpy(uart.tx_ring + uart.tx_head, bytes, first);
  const uint16_t second = static_cast<uint16_t>(n - first);
  if (second != 0) {
    std::memcpy(uart.tx_ring, bytes + first, second);
    uart.tx_head = second;
  } else {
    uart.tx_head = static_cast<uint16_t>(uart.tx_head + n);
    if (uart.tx_head == uart.tx_size) uart.tx_head = 0;
  }
  uart.tx_count = static_cast<int16_t>(uart.tx_count + n);
  enable_transmit_interrupt();  // also with no room: the handler must keep draining
  bus().enable();
  return n;
}

}  // namespace kestrix
