#include "host/pc_bus.h"

#include <bit>
#include <cstdio>

#include "host/host.h"
#include "host/line.h"
#include "host/process.h"
#include "host/serial_ports.h"

namespace host {
namespace {

struct ComWiring {
  uint16_t base;
  int irq;
};

// The COM ports as a PC has them; COM5-COM8 share IRQ 3.
constexpr ComWiring kComPorts[] = {
    {0x3F8, 4}, {0x2F8, 3}, {0x3E8, 4}, {0x2E8, 3},
    {0x4220, 3}, {0x4228, 3}, {0x5220, 3}, {0x5228, 3},
};
constexpr int kComPortCount = sizeof kComPorts / sizeof kComPorts[0];
constexpr int kBiosComPorts = 4;
constexpr uint8_t kEoi = 0x20;

// The UARTs on each IRQ line, as bits of PcBus::asserting_.
constexpr uint8_t uarts_on_irq(int irq) {
  uint8_t bits = 0;
  for (int i = 0; i < kComPortCount; ++i) {
    if (kComPorts[i].irq == irq) bits |= static_cast<uint8_t>(1u << i);
  }
  return bits;
}
constexpr int kUartIrqs[] = {3, 4};
constexpr uint8_t kUartsOnIrq[] = {uarts_on_irq(3), uarts_on_irq(4)};

// Passes of flush_output: each lets the handler refill the transmitter from
// the driver's ring and hands what the paced line gathered to the line.
constexpr int kFlushPasses = 64;

}  // namespace

PcBus::PcBus() {
  uarts_.reserve(kComPortCount);
  for (int port = 0; port < kComPortCount; ++port) uarts_.emplace_back(port);
}

int PcBus::uart_index(uint16_t port) {
  const uint16_t base = port & ~7;
  for (int i = 0; i < kComPortCount; ++i) {
    if (base == kComPorts[i].base) return i;
  }
  return -1;
}

// Every access made with interrupts enabled is a pump point and delivers
// what became pending; an interrupt handler's accesses (interrupts off) are
// neither.
uint8_t PcBus::inp(uint16_t port) {
  if (interrupt_flag_) pump_point();
  uint8_t value = 0xFF;  // an empty bus floats high
  if (const int index = uart_index(port); index >= 0) {
    touched_ |= static_cast<uint8_t>(1u << index);
    value = uarts_[index].read(port);
    note_irq(index);
  } else if (PicPair::decodes(port)) {
    value = pics_.read(port);
  }
  if (interrupt_flag_) deliver();
  return value;
}

void PcBus::outp(uint16_t port, uint8_t value) {
  if (interrupt_flag_) pump_point();
  // The PIC first: every handler ends with its end-of-interrupt.
  if (PicPair::decodes(port)) {
    pics_.write(port, value);
    sync_irqs();  // initialisation forgets the inputs: they must be offered again
  } else if (const int index = uart_index(port); index >= 0) {
    touched_ |= static_cast<uint8_t>(1u << index);
    uarts_[index].write(port, value);
    note_irq(index);
  }
  if (interrupt_flag_) deliver();
}

void PcBus::enable() {
  interrupt_flag_ = true;
  pump_point();
}

void PcBus::service() {
  for (uint8_t left = touched_; left != 0; left &= left - 1) {
    const int index = std::countr_zero(left);
    uarts_[index].pump();
    note_irq(index);
  }
  deliver();
}

void PcBus::flush_output() {
  for (int pass = 0; pass < kFlushPasses; ++pass) {
    deliver();
    bool moved = false;
    for (uint8_t left = touched_; left != 0; left &= left - 1) {
      const int index = std::countr_zero(left);
      if (uarts_[index].flush_transmit()) moved = true;
      note_irq(index);
    }
    if (!moved) return;
  }
}

uint16_t PcBus::bios_com_address(int port) {
  if (port < 0 || port >= kBiosComPorts) return 0;
  if (serial_ports().line(port) != nullptr) return kComPorts[port].base;
  // A port whose line someone named (the door, the environment) has its
  // UART; an unnamed one only if its serial device is open.
  return choose_com_port_line(port).source != LineSource::kSerialDevice ? kComPorts[port].base : 0;
}

void PcBus::pump_point() {
  for (uint8_t left = touched_; left != 0; left &= left - 1) {
    const int index = std::countr_zero(left);
    uarts_[index].pump();
    note_irq(index);
  }
  deliver();
}

// Each UART's interrupt wire is remembered as last driven; when one
// changes, the PIC input it shares gets the OR of the wires on it.
inline void PcBus::note_irq(int index) {
  const uint8_t bit = static_cast<uint8_t>(1u << index);
  const bool level = uarts_[index].irq();
  if (level == ((asserting_ & bit) != 0)) return;
  asserting_ ^= bit;
  const int irq = kComPorts[index].irq;
  pics_.set_irq(irq, (asserting_ & kUartsOnIrq[irq == kUartIrqs[0] ? 0 : 1]) != 0);
}

void PcBus::sync_irqs() {
  for (int i = 0; i < 2; ++i) pics_.set_irq(kUartIrqs[i], (asserting_ & kUartsOnIrq[i]) != 0);
}

void PcBus::deliver() {
  while (interrupt_flag_) {
    const int vector = pics_.acknowledge();
    if (vector < 0) return;
    interrupt_flag_ = false;  // the CPU clears IF as it takes the interrupt
    if (InterruptHandler handler = vectors_[vector]) {
      handler();
    } else {
      const bool from_slave = vector >= pics_.slave().vector_base() &&
                              vector < pics_.slave().vector_base() + 8;
      if (from_slave) pics_.write(0xA0, kEoi);
      pics_.write(0x20, kEoi);
      sync_irqs();
    }
    interrupt_flag_ = true;  // IRET: the flag as it was, which was on
  }
}

}  // namespace host
