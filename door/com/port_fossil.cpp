// The FOSSIL half of the port operations: each is one INT 14h function (or
// a loop around one) for the port the control block names.
//
// Output pending hands the driver's held output on (service()) before it
// asks the status, so a drain never waits on bytes the driver keeps back.
//
// Waits: receive (02h) waits inside the driver. Transmit without wait (0Bh)
// is retried with a kernel step between tries and no time-slice release, so
// a byte goes out as soon as the driver has room. A block (19h) the driver
// takes only in part is offered again, from where it stopped, after a kernel
// step and a time-slice release.
#include "door/base/upward.h"
#include "door/com/port_internal.h"
#include "door/plat/plat.h"
#include "host/host.h"
#include "kestrix/control.h"

namespace kestrix {
namespace {

// Function 03h's answer: AH bit 0 input available, bit 6 output buffer
// empty; AL bit 7 carrier detect.
constexpr uint16_t kStatusInputAvailable = 0x0100;
constexpr uint16_t kStatusOutputEmpty = 0x4000;
constexpr uint16_t kStatusCarrier = 0x0080;

uint16_t status() { return fossil_call(kFossilStatus).ax; }

}  // namespace

host::FossilRegisters fossil_call(uint8_t function, uint8_t al, uint16_t cx, const uint8_t* es_di) {
  host::FossilRegisters registers;
  registers.ax = static_cast<uint16_t>(function << 8 | al);
  registers.bx = 0;
  registers.cx = cx;
  registers.dx = static_cast<uint8_t>(kx_control.port_number);
  registers.es_di = es_di;
  host::fossil().call(registers);
  return registers;
}

void fossil_close() { fossil_call(kFossilDeinitialise); }

uint16_t fossil_carrier() { return status() & kStatusCarrier; }

void fossil_set_dtr(bool on) { fossil_call(kFossilDtr, on ? 1 : 0); }

// The driver holds output back to send it in big pieces; a door asking
// whether everything has gone wants it on its way first, and the line
// looked at now.
uint16_t fossil_output_pending() {
  host::fossil().service();
  return (status() & kStatusOutputEmpty) ? 0 : 1;
}

uint16_t fossil_input_waiting() { return (status() & kStatusInputAvailable) ? 1 : 0; }

void fossil_flush_output() { fossil_call(kFossilPurgeOutput); }

void fossil_flush_input() { fossil_call(kFossilPurgeInput); }

uint8_t fossil_read_byte() { return static_cast<uint8_t>(fossil_call(kFossilReceiveWait).ax); }

void fossil_send_byte(uint8_t byte) {
  SendWait wait;
  while (fossil_call(kFossilTransmitNoWait, byte).ax == 0) {
    kx_poll();
    if (!wait.again()) return;
  }
}

void fossil_send_block(const uint8_t* bytes, uint16_t size) {
  uint16_t remaining = size;
  SendWait wait;
  for (;;) {
    const uint16_t taken = fossil_call(kFossilWriteBlock, 0, remaining, bytes).ax;
    if (taken >= remaining) return;
    kx_poll();
    release_between_passes(taken != 0);
    if (!wait.again(taken != 0)) return;
    bytes += taken;
    remaining = static_cast<uint16_t>(remaining - taken);
  }
}

}  // namespace kestrix
