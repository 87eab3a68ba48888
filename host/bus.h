// The bus: port I/O, the interrupt flag, the interrupt vector table and the
// BIOS data area's table of COM port addresses, with passive device models
// on it.
//
// Principles of operation. The devices are models stepped by the bus: a
// 16550 UART at each COM port address whose port has a line (its registers
// as the datasheet has them, its line pumped in batches), and the 8259
// interrupt controller pair at 0x20/0x21 and 0xA0/0xA1 (mask registers,
// in-service levels, non-specific end-of-interrupt, cascade on line 2). A
// device raises its interrupt request; the bus delivers a pending, unmasked
// request whenever the main line enables interrupts, at every port access
// made with interrupts enabled, and in service() (which the idle wait calls),
// by calling the vector's handler with interrupts disabled. A handler that
// forgets its end-of-interrupt stops getting interrupts, as on the chip.
// There are no threads or timers: everything happens at those points.
#pragma once

#include <cstddef>
#include <cstdint>

namespace host {

// An interrupt handler installed in the vector table.
typedef void (*InterruptHandler)();

class Bus {
 public:
  virtual ~Bus() = default;
  virtual uint8_t inp(uint16_t port) = 0;
  virtual void outp(uint16_t port, uint8_t value) = 0;
  // REP OUTSB: `count` bytes to one port, in order, as that many outp()s
  // would write them. A device that takes a burst at once (a UART's
  // transmit FIFO) takes it in one access.
  virtual void outsb(uint16_t port, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) outp(port, bytes[i]);
  }
  virtual void disable() = 0;  // CLI
  virtual void enable() = 0;   // STI; delivers what is pending
  virtual bool interrupts_enabled() = 0;
  // INT 21h functions 35h and 25h.
  virtual InterruptHandler get_vector(uint8_t vector) = 0;
  virtual void set_vector(uint8_t vector, InterruptHandler handler) = 0;
  // The BIOS data area word at 0040:(2 x port): COM1-COM4 base addresses.
  virtual uint16_t bios_com_address(int port) = 0;
  // Moves line bytes through the devices and delivers pending interrupts.
  virtual void service() = 0;
  // Before the idle wait sleeps: hands the line what the devices hold for
  // it, and takes nothing from it (input left in the line wakes the wait).
  virtual void flush_output() {}
};

}  // namespace host
