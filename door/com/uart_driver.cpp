// Taking the UART, its interrupt controller line and its vector over at
// open, and giving them back at close.
//
// Set-up saves IER, MCR, the controller's whole mask and the vector as it
// finds them; restore puts back MCR, IER, only the port's own mask bit
// (other lines keep what was done to them meanwhile) and the vector. The
// FIFO control, line control and divisor stay as the session set them: the
// door does not rely on them after close, and the next set-up writes them
// again. Each step's order matters to the hardware and is kept as written.
#include "door/base/fatal.h"
#include "door/com/uart_port.h"
#include "door/util/kx_assert.h"
#include "door/util/util.h"
#include "host/bus.h"
#include "host/host.h"
#include "kestrix/control.h"

namespace kestrix {

uart_port uart = {};

namespace {

// The 8259 pair: lines 0-7 on the master, 8-15 on the slave, which is
// cascaded on the master's line 2, so its end-of-interrupt goes to both.
struct IrqController {
  uint8_t first_line;
  uint8_t last_line;
  uint8_t first_vector;  // vector of first_line
  uint16_t mask_port;
  uint16_t eoi_port;
  uint16_t cascade_eoi_port;  // 0 = none
};
constexpr IrqController kControllers[] = {
    {0, 7, 0x08, 0x21, 0x20, 0},
    {8, 15, 0x70, 0xA1, 0xA0, 0x20},
};

// FCR receive-trigger bits by trigger level; any other level is taken as 4.
struct TriggerBits {
  uint8_t level;
  uint8_t bits;
};
constexpr TriggerBits kTriggerLevels[] = {{1, 0x00}, {4, 0x40}, {8, 0x80}, {14, 0xC0}};
constexpr uint8_t kFallbackTriggerLevel = 4;
constexpr uint8_t kFallbackTriggerBits = 0x40;

constexpr uint8_t kLcr8N1 = 0x03;
constexpr uint8_t kIerAtSetup = kIerReceivedData | kIerModemStatus;  // transmit waits for bytes
constexpr uint32_t kDivisorClock = 115200;

host::Bus& bus() { return host::bus(); }

void map_registers(uint16_t base) {
  uart.data_reg = base;
  uart.ier_reg = static_cast<uint16_t>(base + 1);
  uart.iir_reg = static_cast<uint16_t>(base + 2);
  uart.lcr_reg = static_cast<uint16_t>(base + 3);
  uart.mcr_reg = static_cast<uint16_t>(base + 4);
  uart.lsr_reg = static_cast<uint16_t>(base + 5);
  uart.msr_reg = static_cast<uint16_t>(base + 6);
}

void map_interrupt_line(uint8_t line) {
  for (const IrqController& pic : kControllers) {
    if (line < pic.first_line || line > pic.last_line) continue;
    uart.vector = static_cast<uint16_t>(pic.first_vector + (line - pic.first_line));
    uart.irq_bit = static_cast<uint8_t>(1u << (line - pic.first_line));
    uart.pic_mask_port = pic.mask_port;
    uart.pic_eoi_port = pic.eoi_port;
    uart.cascade_eoi_port = pic.cascade_eoi_port;
    return;
  }
}

// An IER that does not read back the 0 just written means nothing answers
// at the address (an open bus reads 0xFF).
void require_uart() {
  uart.saved_ier = bus().inp(uart.ier_reg);
  bus().outp(uart.ier_reg, 0);
  if (bus().inp(uart.ier_reg) != 0) fatal_start_error("No UART at specified port address.\n");
}

void install_handler(uint8_t vector, host::InterruptHandler pfISR) {
  KX_ASSERT("com", pfISR != nullptr);
  bus().set_vector(vector, pfISR);
}

uint8_t fcr_for_trigger_level() {
  for (const TriggerBits& trigger : kTriggerLevels) {
    if (trigger.level == kx_control.fifo_trigger_level) return kFcrEnable | trigger.bits;
  }
  kx_control.fifo_trigger_level = kFallbackTriggerLevel;
  return kFcrEnable | kFallbackTriggerBits;
}

// A rate that does not divide the UART clock exactly (110, anything above
// 115200) is not set: the divisor latch keeps what it held.
void set_rate(uint32_t baud) {
  uint32_t divisor = 0;
  uint32_t remainder = 0;
  if (!divide_u32(&divisor, &remainder, kDivisorClock, baud) || remainder != 0) return;
  bus().disable();
  bus().outp(uart.lcr_reg, bus().inp(uart.lcr_reg) | kLcrDlab);
  bus().outp(uart.data_reg, static_cast<uint8_t>(divisor & 0xFF));
  bus().outp(uart.ier_reg, static_cast<uint8_t>(divisor >> 8 & 0xFF));
  bus().outp(uart.lcr_reg, bus().inp(uart.lcr_reg) & ~kLcrDlab);
  bus().enable();
}

}  // namespace

void uart_setup() {
  map_registers(kx_control.port_address);
  map_interrupt_line(kx_control.port_irq);
  require_uart();

  if (uart.flow_control & kFlowRtsCts) {
    uart.cts_held = (bus().inp(uart.msr_reg) & kMsrCts) ? 0 : 1;
  }

  // Mask the line while the vector and the UART are changed under it.
  bus().disable();
  uart.saved_pic_mask = bus().inp(uart.pic_mask_port);
  bus().outp(uart.pic_mask_port, uart.saved_pic_mask | uart.irq_bit);
  uart_flush_transmit();
  uart_flush_receive();
  bus().enable();

  uart.saved_vector = bus().get_vector(static_cast<uint8_t>(uart.vector));
  install_handler(static_cast<uint8_t>(uart.vector), uart_interrupt_handler);

  bus().outp(uart.lcr_reg, kLcr8N1);

  // DTR stays as the BBS left it; RTS and OUT2 (the interrupt gate) on.
  bus().disable();
  uart.saved_mcr = bus().inp(uart.mcr_reg);
  bus().outp(uart.mcr_reg, (uart.saved_mcr & kMcrDtr) | kMcrRts | kMcrOut2);

  uart.tx_burst = 1;
  if (!kx_control.fifo_disabled) {
    uart.fcr_value = fcr_for_trigger_level();
    bus().outp(uart.iir_reg, uart.fcr_value);  // no clear bits: the flushes did that
    uart.fifo_present = bus().inp(uart.iir_reg) & kIirFifosEnabled;
    // Only a 16550A reports both bits; the first 16550's FIFO does not work.
    if (uart.fifo_present == kIirFifosEnabled) uart.tx_burst = kTransmitFifoDepth;
  }

  bus().enable();
  bus().outp(uart.ier_reg, kIerAtSetup);

  bus().disable();
  bus().outp(uart.pic_mask_port, bus().inp(uart.pic_mask_port) & ~uart.irq_bit);
  bus().enable();

  set_rate(kx_control.baud);
}

void uart_restore() {
  bus().outp(uart.mcr_reg, uart.saved_mcr);
  bus().outp(uart.ier_reg, uart.saved_ier);
  bus().disable();
  const uint8_t mask_now = bus().inp(uart.pic_mask_port);
  bus().outp(uart.pic_mask_port, (mask_now & ~uart.irq_bit) | (uart.saved_pic_mask & uart.irq_bit));
  bus().enable();
  bus().set_vector(static_cast<uint8_t>(uart.vector), uart.saved_vector);
}

uint16_t uart_carrier() { return bus().inp(uart.msr_reg) & kMsrCarrier; }

void uart_set_dtr(bool on) {
  bus().disable();
  const uint8_t mcr = bus().inp(uart.mcr_reg);
  bus().outp(uart.mcr_reg, on ? (mcr | kMcrDtr) : (mcr & ~kMcrDtr));
  bus().enable();
}

}  // namespace kestrix
