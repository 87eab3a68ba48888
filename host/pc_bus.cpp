#include "host/pc_bus.h"

#include <cstdio>

#include "host/host.h"
#include "host/posix/posix_services.h"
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

// The IRQ lines that have UARTs on them.
constexpr int kUartIrqs[] = {3, 4};

}  // namespace

PcBus::PcBus() {
  uarts_.reserve(kComPortCount);
  for (int port = 0; port < kComPortCount; ++port) uarts_.emplace_back(port);
}

Uart16550* PcBus::uart_at(uint16_t port) {
  for (int i = 0; i < kComPortCount; ++i) {
    if ((port & ~7) == kComPorts[i].base) return &uarts_[i];
  }
  return nullptr;
}

uint8_t PcBus::inp(uint16_t port) {
  if (interrupt_flag_) pump_point();
  uint8_t value = 0xFF;  // an empty bus floats high
  if (Uart16550* uart = uart_at(port)) {
    value = uart->read(port);
  } else if (PicPair::decodes(port)) {
    value = pics_.read(port);
  }
  sync_irqs();
  deliver();
  return value;
}

void PcBus::outp(uint16_t port, uint8_t value) {
  if (interrupt_flag_) pump_point();
  if (Uart16550* uart = uart_at(port)) {
    uart->write(port, value);
  } else if (PicPair::decodes(port)) {
    pics_.write(port, value);
  }
  sync_irqs();
  deliver();
}

void PcBus::enable() {
  interrupt_flag_ = true;
  pump_point();
}

void PcBus::service() { pump_point(); }

uint16_t PcBus::bios_com_address(int port) {
  if (port < 0 || port >= kBiosComPorts) return 0;
  if (serial_ports().line(port) != nullptr) return kComPorts[port].base;
  char name[16];
  snprintf(name, sizeof name, "KESTRIX_COM%d", port + 1);
  return process().get_env(name) != nullptr ? kComPorts[port].base : 0;
}

void PcBus::pump_point() {
  for (Uart16550& uart : uarts_) uart.pump();
  sync_irqs();
  deliver();
  // What the handler just queued goes out now rather than at the next point.
  for (Uart16550& uart : uarts_) uart.flush_transmit();
  sync_irqs();
  deliver();
}

void PcBus::sync_irqs() {
  for (const int irq : kUartIrqs) {
    bool level = false;
    for (int i = 0; i < kComPortCount; ++i) {
      if (kComPorts[i].irq == irq && uarts_[i].irq()) level = true;
    }
    pics_.set_irq(irq, level);
  }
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
    }
    interrupt_flag_ = true;  // IRET: the flag as it was, which was on
    sync_irqs();
  }
}

Bus* posix_bus() {
  // Never destroyed: exit functions that close the port run after static
  // destructors may have started.
  static PcBus* const bus = new PcBus;
  return bus;
}

}  // namespace host
