// The internal UART driver: an 8250, 16450 or 16550 at an I/O base address,
// wired to one line of the 8259 interrupt controller pair, reached through
// host::bus().
//
// Principles of operation. The interrupt handler fills the receive ring and
// drains the transmit ring; the main line does the other half of each ring.
// The handler runs with interrupts disabled and never enables them; the main
// line disables interrupts outright (no save and restore of the flag) around
// every change of a ring's indices and count, around IER and MCR changes and
// around both changes of the interrupt controller's mask, so these
// operations are called with interrupts enabled. Plain reads of tx_count and
// rx_count need no guard. The handler alone advances rx_head and tx_tail,
// the main line alone rx_tail and tx_head.
//
// Receive flow control (RTS/CTS, flow_control bit 1): RTS goes off when a
// byte arrives while the ring already holds rx_high_mark bytes or more, and
// on again when the main line leaves rx_low_mark bytes or fewer. Transmit:
// cts_held follows CTS; while it is set each transmit interrupt switches the
// transmit interrupt off, and the CTS rising edge switches it back on.
//
// Offers (to the port layer only):
//   uart                       the one driver record
//   uart_setup / uart_restore  taking the hardware over at open, giving it
//                              back at close (one pair per open and close)
//   uart_interrupt_handler     the handler installed in the line's vector
//   uart_flush_transmit, uart_flush_receive, uart_raise_rts_after_flush
//   uart_has_room, uart_take_byte, uart_put_byte, uart_put_block
//   uart_carrier, uart_set_dtr
#pragma once

#include <cstdint>

#include "host/bus.h"

namespace kestrix {

struct uart_port {
  uint16_t data_reg;          // base + 0: RBR / THR; divisor low byte with DLAB
  uint16_t ier_reg;           // base + 1: IER; divisor high byte with DLAB
  uint16_t iir_reg;           // base + 2: IIR (read), FCR (write)
  uint16_t lcr_reg;           // base + 3
  uint16_t mcr_reg;           // base + 4
  uint16_t lsr_reg;           // base + 5
  uint16_t msr_reg;           // base + 6
  uint16_t vector;            // interrupt vector of the line
  uint8_t irq_bit;            // the line's bit in its controller's mask
  uint16_t pic_mask_port;     // 0x21 or 0xA1
  uint16_t pic_eoi_port;      // 0x20 or 0xA0
  uint16_t cascade_eoi_port;  // 0, or 0x20 for the slave controller's lines
  uint8_t flow_control;       // the port layer's setting; bit 1 = RTS/CTS
  uint16_t cts_held;          // 1 while CTS is low and sending waits
  uint8_t fcr_value;          // FIFO enable plus trigger bits, as set up
  uint8_t fifo_present;       // IIR bits 6-7 after enabling the FIFO; kept across close
  uint8_t tx_burst;           // bytes per transmit interrupt: a FIFO-full, or 1
  uint8_t saved_ier;          // as found at set-up
  uint8_t saved_mcr;
  uint8_t saved_pic_mask;     // the whole mask register
  host::InterruptHandler saved_vector;
  uint8_t* rx_ring;
  uint16_t rx_size;
  uint16_t rx_head;  // next slot the handler fills
  uint16_t rx_tail;  // next slot the main line takes
  int16_t rx_count;
  uint16_t rx_high_mark;  // (3 x rx_size) / 4: RTS off at this fill
  uint16_t rx_low_mark;   // rx_size / 4: RTS on again at this fill
  uint8_t* tx_ring;
  uint16_t tx_size;
  uint16_t tx_head;  // next slot the main line fills
  uint16_t tx_tail;  // next slot the handler sends
  int16_t tx_count;
};

// Zero at program start; the port layer fills the rings, sizes and marks
// before uart_setup.
extern uart_port uart;

// A 16550's transmit FIFO: THR empty means this many bytes may follow at once.
constexpr uint8_t kTransmitFifoDepth = 16;

// Register bits, as the datasheets name them.
enum : uint8_t {
  kIerReceivedData = 0x01,
  kIerTransmitEmpty = 0x02,
  kIerModemStatus = 0x08,
  kMcrDtr = 0x01,
  kMcrRts = 0x02,
  kMcrOut2 = 0x08,
  kLsrTransmitEmpty = 0x20,
  kMsrCtsChanged = 0x01,
  kMsrCts = 0x10,
  kMsrCarrier = 0x80,
  kIirNoInterrupt = 0x01,
  kIirCauseMask = 0x06,
  kIirFifosEnabled = 0xC0,
  kFcrEnable = 0x01,
  kFcrClearReceive = 0x02,
  kFcrClearTransmit = 0x04,
  kLcrDlab = 0x80,
  kFlowRtsCts = 0x02,
};

// Set-up: uses port_address, port_irq, fifo_disabled, fifo_trigger_level and
// baud from the control block. Ends the process ("No UART at specified port
// address.") before the interrupt controller or the vector is touched when
// nothing answers at the address.
void uart_setup();
void uart_restore();

void uart_interrupt_handler();

void uart_flush_transmit();
void uart_flush_receive();
// RTS on after the receive ring was emptied by a flush: with RTS left off
// at the high mark, no take could ever raise it again and input would stall.
void uart_raise_rts_after_flush();

bool uart_has_room();
// Called once rx_count is non-zero.
uint8_t uart_take_byte();
// Called once uart_has_room().
void uart_put_byte(uint8_t byte);
// One pass: queues as much of the block as there is room for, in up to two
// pieces around the ring's end, and returns how many bytes it took.
uint16_t uart_put_block(const uint8_t* bytes, uint16_t remaining);

uint16_t uart_carrier();  // MSR bit 7
void uart_set_dtr(bool on);

}  // namespace kestrix
