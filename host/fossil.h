// FOSSIL: the serial driver interface of INT 14h, register in, register out.
//
// The service keeps its own receive and transmit buffers per port and moves
// bytes between them and the port's paced line (serial_ports.h), which
// gathers output until service() or a full batch sends it. It answers function 04h with AX = 0x1954 for a port that has a line (and not
// at all, as if no driver were loaded, with KESTRIX_FOSSIL=off).
//
// Functions served, as the port layer uses them:
//   00h set rate and line format (AL)      0Ah purge input buffer
//   02h receive with wait -> AL            0Bh transmit without wait, AX = 1 taken
//   03h status -> AH, AL                   0Fh set flow control (AL)
//   04h initialise -> AX = 0x1954          19h write block without wait (ES:DI, CX)
//   05h deinitialise                           -> AX = bytes taken
//   06h DTR (AL = 1 raise, 0 lower)
//   09h purge output buffer
// Status (03h): AH bit 0 input available, bit 5 transmit holding empty
// (room), bit 6 output buffer empty; AL bit 7 carrier detect, bit 3 always
// set (FOSSIL convention).
#pragma once

#include <cstdint>

namespace host {

struct FossilRegisters {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;              // the port number
  const uint8_t* es_di = nullptr;  // the block of function 19h
};

class Fossil {
 public:
  virtual ~Fossil() = default;
  // One INT 14h call; the registers come back changed as the function says.
  virtual void call(FossilRegisters& registers) = 0;
  // Sends the buffered output of every initialised port to its line. The
  // port layer calls it before a public operation returns and before it
  // asks whether all output has gone; the idle wait before it sleeps. Input
  // is left in the line, where it wakes the wait, until the door asks.
  virtual void service() {}
};

}  // namespace host
