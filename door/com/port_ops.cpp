// The port operations after open, each sent to the driver that open chose
// (kx_control.port_driver), with the waits that belong to the port layer.
//
// Internal driver waits: a read waits for a byte and a single byte waits for
// room with a kernel step between looks and no time-slice release, so the
// byte moves as soon as it can; a block goes out in passes, with a kernel
// step and a time-slice release between them. Between two looks the UART
// models on the bus are given their turn (service()), as the hardware would
// have worked meanwhile; without it a loop whose kernel step touches no port
// (carrier checks switched off) would wait forever. A send from inside a
// kernel step gives up on a caller who stopped reading (SendWait).
//
// A port that was never opened remotely (port_driver 0) has no line behind
// it: its queries answer 0 (no carrier, nothing pending or waiting) and what
// is sent to it is dropped.
//
// Output pending counts everything still on its way to the caller: the
// driver's own buffer (the internal driver's ring, the FOSSIL's buffer) and
// what the line behind it holds, handed on first: the bytes the paced line
// gathered, the line's queue and what the system has not sent yet (a
// serial device's or a socket's queue). The internal driver's count is
// exact up to 65535; the FOSSIL's status says only whether anything is left
// (its "output buffer empty" bit covers the line too).
#include "door/base/upward.h"
#include "door/com/com.h"
#include "door/com/port_internal.h"
#include "door/com/uart_port.h"
#include "door/plat/plat.h"
#include "door/util/kx_assert.h"
#include "host/bus.h"
#include "host/host.h"
#include "host/paced_line.h"
#include "host/serial_ports.h"
#include "kestrix/control.h"

namespace kestrix {

uint32_t port_sends = 0;

namespace {

void let_hardware_run() { host::bus().service(); }

// What the line behind the port holds for the caller, after handing on
// what the paced line gathered.
size_t line_output_pending() {
  host::PacedLine* line = host::serial_ports().paced_line(kx_control.port_number);
  return line != nullptr ? line->output_pending() : 0;
}

// The handler first empties the ring into the chip as far as the line
// takes, as the hardware would have meanwhile; what is left in the ring and
// what the line still holds are both on their way.
size_t uart_output_on_its_way() {
  host::bus().flush_output();
  return static_cast<size_t>(uart.tx_count > 0 ? uart.tx_count : 0) + line_output_pending();
}

uint16_t uart_output_pending() {
  const size_t pending = uart_output_on_its_way();
  return static_cast<uint16_t>(pending < 0xFFFF ? pending : 0xFFFF);
}
uint16_t uart_input_waiting() { return static_cast<uint16_t>(uart.rx_count); }
void uart_flush_input() {
  uart_flush_receive();
  uart_raise_rts_after_flush();
}

uint8_t uart_read_byte() {
  while (uart.rx_count == 0) {
    kx_poll();
    let_hardware_run();
  }
  return uart_take_byte();
}

void uart_send_byte(uint8_t byte) {
  SendWait wait;
  while (!uart_has_room()) {
    kx_poll();
    let_hardware_run();
    if (!wait.again()) return;
  }
  uart_put_byte(byte);
}

void uart_send_block(const uint8_t* bytes, uint16_t size) {
  uint16_t remaining = size;
  SendWait wait;
  for (;;) {
    const uint16_t queued = uart_put_block(bytes, remaining);
    bytes += queued;
    remaining = static_cast<uint16_t>(remaining - queued);
    if (remaining == 0) return;
    kx_poll();
    release_between_passes(queued != 0);
    if (!wait.again(queued != 0)) return;
  }
}

struct PortDriver {
  uint16_t (*carrier)();
  void (*set_dtr)(bool on);
  uint16_t (*output_pending)();
  uint16_t (*input_waiting)();
  void (*flush_output)();
  void (*flush_input)();
  uint8_t (*read_byte)();
  void (*send_byte)(uint8_t byte);
  void (*send_block)(const uint8_t* bytes, uint16_t size);
};

constexpr PortDriver kFossilDriver = {
    fossil_carrier,      fossil_set_dtr,   fossil_output_pending,
    fossil_input_waiting, fossil_flush_output, fossil_flush_input,
    fossil_read_byte,    fossil_send_byte, fossil_send_block,
};
constexpr PortDriver kUartDriver = {
    uart_carrier,       uart_set_dtr,        uart_output_pending,
    uart_input_waiting, uart_flush_transmit, uart_flush_input,
    uart_read_byte,     uart_send_byte,      uart_send_block,
};

// Null while no remote open has chosen a driver.
const PortDriver* driver() {
  switch (kx_control.port_driver) {
    case kDriverFossil:
      return &kFossilDriver;
    case kDriverUart:
      return &kUartDriver;
    default:
      return nullptr;
  }
}

}  // namespace
}  // namespace kestrix

using kestrix::driver;

uint16_t kx_port_carrier() { return driver() ? driver()->carrier() : 0; }

void kx_port_set_dtr(uint8_t on) {
  if (driver()) driver()->set_dtr(on != 0);
}

uint16_t kx_port_output_pending() { return driver() ? driver()->output_pending() : 0; }

size_t kestrix::port_output_unconfirmed() {
  if (kx_control.port_driver != kestrix::kDriverFossil && kx_control.port_driver != kestrix::kDriverUart) return 0;
  host::PacedLine* line = host::serial_ports().paced_line(kx_control.port_number);
  return line != nullptr ? line->output_unconfirmed() : 0;
}

size_t kestrix::port_output_on_its_way() {
  switch (kx_control.port_driver) {
    case kestrix::kDriverFossil:
      return kestrix::fossil_output_pending() + kestrix::line_output_pending();
    case kestrix::kDriverUart:
      return kestrix::uart_output_on_its_way();
    default:
      return 0;
  }
}

uint16_t kx_port_input_waiting() { return driver() ? driver()->input_waiting() : 0; }

void kx_port_flush_output() {
  if (driver()) driver()->flush_output();
}

void kx_port_flush_input() {
  if (driver()) driver()->flush_input();
}

uint8_t kx_port_read_byte() { return driver() ? driver()->read_byte() : 0; }

void kx_port_send_byte(uint8_t byte) {
  const kestrix::PublicOperation operation;
  ++kestrix::port_sends;
  if (driver()) driver()->send_byte(byte);
}

uint16_t kestrix::port_block_pass() {
  return kx_control.port_driver == kestrix::kDriverUart ? uart.tx_size : kestrix::kLargestPortBlock;
}

void kx_port_send_block(const uint8_t* pbtBuffer, int16_t nSize) {
  const kestrix::PublicOperation operation;
  KX_ASSERT("com", pbtBuffer != nullptr);
  KX_ASSERT("com", nSize >= 0);
  if (nSize == 0) return;
  ++kestrix::port_sends;
  if (driver()) driver()->send_block(pbtBuffer, static_cast<uint16_t>(nSize));
}
