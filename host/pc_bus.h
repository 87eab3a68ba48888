// The POSIX bus: a PC's I/O space with a 16550 UART at each COM port
// address and the 8259 pair, the CPU's interrupt flag, the interrupt vector
// table and the BIOS data area's table of COM port addresses.
//
// Principles of operation. inp()/outp() dispatch to the device that decodes
// the port (nothing there reads 0xFF). The UARTs' interrupt outputs are
// wired to the PIC as on a PC: COM1 and COM3 on IRQ 4, every other port on
// IRQ 3; ports sharing a line are OR-ed (only a chip with OUT2 set drives
// it): each UART drives its IrqLine as its output changes, so an access
// costs the bus no look at the chips' outputs. Devices move only at pump
// points, which are exactly where interrupts are delivered: enable(), every
// port access made with interrupts enabled (before the access, so a read
// sees fresh line state, and after it, so an interrupt the access raised is
// taken at once; a string output, REP OUTSB, is one access), and service() (the idle wait after its sleep, the door's
// waits); an access with interrupts disabled (an interrupt handler's) goes
// straight to the device. Batching is the paced line's (paced_line.h):
// flush_output() lets the handler empty the driver's ring and has the paced
// lines send what they gathered, which the port layer asks for before a
// public operation returns and the idle wait before it sleeps. Delivery
// acknowledges the PIC's request and calls the vector's handler with the
// interrupt flag cleared, setting it again on return as IRET would. A vector
// with no handler gets what a BIOS's default handler does: end-of-interrupt
// and nothing more.
//
// UARTs sit at all eight default addresses (COM1-COM4 at 0x3F8, 0x2F8,
// 0x3E8, 0x2E8 and COM5-COM8 at 0x4220, 0x4228, 0x5220, 0x5228), so the
// internal driver works on any port that has a line. The BIOS table, like a
// BIOS's, has COM1-COM4 only, and names a port's address only when the port
// has a line: it is open, or KESTRIX_COM<n> maps it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/bus.h"
#include "host/pic8259.h"
#include "host/uart16550.h"

namespace host {

class PcBus : public Bus {
 public:
  PcBus();
  // The chips hold their interrupt lines, which hold the controller.
  PcBus(const PcBus&) = delete;
  PcBus& operator=(const PcBus&) = delete;

  uint8_t inp(uint16_t port) override;
  void outp(uint16_t port, uint8_t value) override;
  // One access, however long the string: a pump point before it and
  // delivery after it when interrupts are enabled, as for outp().
  void outsb(uint16_t port, const uint8_t* bytes, size_t count) override;
  void disable() override { interrupt_flag_ = false; }
  void enable() override;
  bool interrupts_enabled() override { return interrupt_flag_; }
  InterruptHandler get_vector(uint8_t vector) override { return vectors_[vector]; }
  void set_vector(uint8_t vector, InterruptHandler handler) override { vectors_[vector] = handler; }
  uint16_t bios_com_address(int port) override;
  void service() override;
  void flush_output() override;

  // The devices, for tests.
  Uart16550& uart(int port) { return uarts_[port]; }
  PicPair& pics() { return pics_; }

 private:
  int uart_index(uint16_t port);
  // Out of line, so that an access with interrupts off does not pay for
  // what a pump point needs kept.
  [[gnu::noinline]] uint8_t inp_at_pump_point(uint16_t port);
  [[gnu::noinline]] void outp_at_pump_point(uint16_t port, uint8_t value);
  uint8_t read_device(uint16_t port);
  void write_device(uint16_t port, uint8_t value);
  void write_device_string(uint16_t port, const uint8_t* bytes, size_t count);
  void pump_point();
  void sync_irqs();
  void deliver();

  bool interrupt_flag_ = true;  // a DOS program starts with interrupts on
  std::array<InterruptHandler, 256> vectors_{};
  PicPair pics_;
  // The two lines the UARTs are wired to, IRQ 3 and IRQ 4.
  std::array<IrqLine, 2> uart_irqs_{IrqLine(pics_, 3), IrqLine(pics_, 4)};
  std::vector<Uart16550> uarts_;
};

}  // namespace host
