// The internal driver's interrupt handler, installed in the port's vector.
//
// One interrupt serves every pending cause: the handler reads IIR until it
// reports nothing pending. It runs with interrupts disabled from entry to
// return (the bus calls it that way) and never enables them. The previous
// handler of the vector is not chained: the line belongs to this port.
#include <algorithm>

#include "door/com/uart_port.h"
#include "host/bus.h"
#include "host/host.h"

namespace kestrix {
namespace {

enum : uint8_t {
  kCauseModemStatus = 0x00,
  kCauseTransmitEmpty = 0x02,
  kCauseReceivedData = 0x04,  // bit 3 is not looked at, so the FIFO's time-out (0x0C) lands here
  kCauseLineStatus = 0x06,
};
constexpr uint8_t kNonSpecificEoi = 0x20;

bool rts_cts() { return (uart.flow_control & kFlowRtsCts) != 0; }

// Reading MSR clears the cause; only the CTS edge matters here.
void on_modem_status(host::Bus& io) {
  const uint8_t msr = io.inp(uart.msr_reg);
  if (!rts_cts() || !(msr & kMsrCtsChanged)) return;
  if (msr & kMsrCts) {
    uart.cts_held = 0;
    if (uart.tx_count > 0) io.outp(uart.ier_reg, io.inp(uart.ier_reg) | kIerTransmitEmpty);
  } else {
    uart.cts_held = 1;
  }
}

// THR empty with the FIFO on means the whole FIFO is free, so a pass writes
// a FIFO-full (one string output per piece of the ring); without a FIFO one
// byte. With nothing to send, or the far side holding CTS low, the transmit
// interrupt goes off until bytes are queued or CTS rises.
void on_transmit_empty(host::Bus& io) {
  if (uart.tx_count <= 0 || uart.cts_held) {
    io.outp(uart.ier_reg, io.inp(uart.ier_reg) & ~kIerTransmitEmpty);
    return;
  }
  if (!(io.inp(uart.lsr_reg) & kLsrTransmitEmpty)) return;
  uint16_t left = std::min<uint16_t>(static_cast<uint16_t>(uart.tx_count), uart.tx_burst > 0 ? uart.tx_burst : 1);
  while (left > 0) {
    const uint16_t piece = std::min<uint16_t>(left, static_cast<uint16_t>(uart.tx_size - uart.tx_tail));
    io.outsb(uart.data_reg, uart.tx_ring + uart.tx_tail, piece);
    uart.tx_tail = static_cast<uint16_t>(uart.tx_tail + piece);
    if (uart.tx_tail >= uart.tx_size) uart.tx_tail = 0;
    uart.tx_count = static_cast<int16_t>(uart.tx_count - piece);
    left = static_cast<uint16_t>(left - piece);
  }
}

// RTS goes off before the byte is stored, once the ring already holds the
// high mark; a byte that finds the ring full is lost.
void on_received_data(host::Bus& io) {
  const uint8_t byte = io.inp(uart.data_reg);
  if (uart.rx_count >= uart.rx_high_mark && rts_cts()) {
    io.outp(uart.mcr_reg, io.inp(uart.mcr_reg) & ~kMcrRts);
  }
  if (uart.rx_count >= uart.rx_size) return;
  uart.rx_ring[uart.rx_head] = byte;
  if (++uart.rx_head >= uart.rx_size) uart.rx_head = 0;
  ++uart.rx_count;
}

// Overrun, parity, framing and break are acknowledged and ignored.
void on_line_status(host::Bus& io) { io.inp(uart.lsr_reg); }

}  // namespace

void uart_interrupt_handler() {
  host::Bus& io = host::bus();  // looked up once: the handler runs for every byte sent
  for (;;) {
    const uint8_t iir = io.inp(uart.iir_reg);
    if (iir & kIirNoInterrupt) break;
    switch (iir & kIirCauseMask) {
      case kCauseModemStatus:
        on_modem_status(io);
        break;
      case kCauseTransmitEmpty:
        on_transmit_empty(io);
        break;
      case kCauseReceivedData:
        on_received_data(io);
        break;
      case kCauseLineStatus:
        on_line_status(io);
        break;
    }
  }
  io.outp(uart.pic_eoi_port, kNonSpecificEoi);
  if (uart.cascade_eoi_port != 0) io.outp(uart.cascade_eoi_port, kNonSpecificEoi);
}

}  // namespace kestrix
