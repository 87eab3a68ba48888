// Inside the serial port layer: what its files share.
//
// port_open.cpp chooses the driver and prepares the internal driver's rings;
// port_fossil.cpp is the FOSSIL half of every operation; port_ops.cpp
// dispatches the public operations on port_driver. The internal driver's
// half is in uart_port.h.
//
// Offers:
//   port_flow_control        the flow-control setting (2 = RTS/CTS), set at open
//   kDriverFossil, kDriverUart   the values of kx_control.port_driver
//   fossil_call              one INT 14h call for the control block's port
//   fossil_*                 the FOSSIL half of each operation after open
//   SendWait                 how long a send waits for room
#pragma once

#include <cstdint>

#include "host/fossil.h"

namespace kestrix {

// Bit 1 = RTS/CTS. Every open sets it to 2; it is handed to the FOSSIL
// driver and governs the internal driver.
extern uint8_t port_flow_control;

enum : uint8_t { kDriverFossil = 1, kDriverUart = 2 };

// FOSSIL function numbers (AH).
enum : uint8_t {
  kFossilSetRate = 0x00,
  kFossilReceiveWait = 0x02,
  kFossilStatus = 0x03,
  kFossilInitialise = 0x04,
  kFossilDeinitialise = 0x05,
  kFossilDtr = 0x06,
  kFossilPurgeOutput = 0x09,
  kFossilPurgeInput = 0x0A,
  kFossilTransmitNoWait = 0x0B,
  kFossilFlowControl = 0x0F,
  kFossilWriteBlock = 0x19,
};
constexpr uint16_t kFossilSignature = 0x1954;  // function 04h's answer

// AH = function, AL = `al`, DX = port_number widened with a zero high byte;
// BX, CX and ES:DI as given. Returns the registers as the driver left them.
host::FossilRegisters fossil_call(uint8_t function, uint8_t al = 0, uint16_t cx = 0,
                                  const uint8_t* es_di = nullptr);

void fossil_close();
uint16_t fossil_carrier();
void fossil_set_dtr(bool on);
uint16_t fossil_output_pending();
uint16_t fossil_input_waiting();
void fossil_flush_output();
void fossil_flush_input();
uint8_t fossil_read_byte();
void fossil_send_byte(uint8_t byte);
void fossil_send_block(const uint8_t* bytes, uint16_t size);

// The time-slice release (release_time_slice) between two passes of a block the
// driver took only in part. A pass that moved bytes has the release look
// for events without sleeping: the release is the host's idle wait, which
// would otherwise sleep until its next due moment, while the driver, once
// it has handed on what it holds, has room for the rest at once.
void release_between_passes(bool moved);

// The wait of a send that finds no room, looked at between the driver's own
// steps. Outside a kernel step it lasts as long as it must: the step run
// between looks ends the session when time, the idle limit, carrier or the
// sysop say so. Inside one (a kernel text on its way out) no step can run,
// and a caller who stopped reading without hanging up would hold the door,
// and the sysop's keys, for ever; there the wait gives the processor away
// between looks and gives up once nothing has gone for kStalledSendTicks,
// and the send drops the rest.
class SendWait {
 public:
  static constexpr uint32_t kStalledSendTicks = 192;  // about 10.5 seconds

  // False when the send should give up. `moved`: bytes went since the last
  // look.
  bool again(bool moved = false);

 private:
  bool started_ = false;
  uint32_t last_progress_ = 0;
};

}  // namespace kestrix
