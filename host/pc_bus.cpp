#include "host/pc_bus.h"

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
constexpr bool on_uart_irqs() {
  for (const ComWiring& port : kComPorts) {
    if (port.irq != 3 && port.irq != 4) return false;
  }
  return true;
}
static_assert(on_uart_irqs(), "the bus wires the UARTs to IRQ 3 and IRQ 4 only");
constexpr int kBiosComPorts = 4;
constexpr uint8_t kEoi = 0x20;

// Passes of flush_output: each lets the handler refill the transmitter from
// the driver's ring and hands what the paced line gathered to the line.
constexpr int kFlushPasses = 64;

}  // namespace

PcBus::PcBus() {
  uarts_.reserve(kComPortCount);
  for (int port = 0; port < kComPortCount; ++port) {
    IrqLine& wired_to = uart_irqs_[0].line() == kComPorts[port].irq ? uart_irqs_[0] : uart_irqs_[1];
    uarts_.emplace_back(port, &wired_to);
  }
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
// neither, and go straight to the device.
uint8_t PcBus::inp(uint16_t port) {
  if (interrupt_flag_) return inp_at_pump_point(port);
  return read_device(port);
}

void PcBus::outp(uint16_t port, uint8_t value) {
  if (interrupt_flag_) return outp_at_pump_point(port, value);
  write_device(port, value);
}

uint8_t PcBus::inp_at_pump_point(uint16_t port) {
  pump_point();
  const uint8_t value = read_device(port);
  deliver();
  return value;
}

void PcBus::outp_at_pump_point(uint16_t port, uint8_t value) {
  pump_point();
  write_device(port, value);
  deliver();
}

inline uint8_t PcBus::read_device(uint16_t port) {
  if (const int index = uart_index(port); index >= 0) {
    return uarts_[index].read(port);
  }
  if (PicPair::decodes(port)) return pics_.read(port);
  return 0xFF;  // an empty bus floats high
}

inline void PcBus::write_device(uint16_t port, uint8_t value) {
  if (const int index = uart_index(port); index >= 0) {
    uarts_[index].write(port, value);
  } else if (PicPair::decodes(port)) {
    pics_.write(port, value);
    sync_irqs();  // initialisation forgets the inputs: they must be offered again
  }
}

void PcBus::outsb(uint16_t port, const uint8_t* bytes, size_t count) {
  if (!interrupt_flag_) return write_device_string(port, bytes, count);
  pump_point();
  write_device_string(port, bytes, count);
  deliver();
}

void PcBus::write_device_string(uint16_t port, const uint8_t* bytes, size_t count) {
  if (const int index = uart_index(port); index >= 0) {
    uarts_[index].write_string(port, bytes, count);
    return;
  }
  for (size_t i = 0; i < count; ++i) write_device(port, bytes[i]);
}

void PcBus::enable() {
  interrupt_flag_ = true;
  pump_point();
}

void PcBus::service() { pump_point(); }

void PcBus::flush_output() {
  for (int pass = 0; pass < kFlushPasses; ++pass) {
    deliver();
    bool moved = false;
    for (Uart16550& chip : uarts_) {
      if (chip.flush_transmit()) moved = true;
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
  for (Uart16550& chip : uarts_) chip.pump();
  deliver();
}

void PcBus::sync_irqs() {
  for (IrqLine& line : uart_irqs_) line.offer_again();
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
