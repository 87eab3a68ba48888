// The POSIX FOSSIL service: INT 14h over the lines behind the COM ports.
//
// Principles of operation. Each port that function 04h initialised has a
// receive and a transmit buffer of its own. The service is passive: it
// moves bytes between its buffers and the port's paced line
// (host::serial_ports().paced_line, paced_line.h) as each function asks,
// and the paced line decides when they leave for the caller and how often
// the line itself is asked about carrier and input. Output from 19h and 0Bh
// is handed to the paced line at once (unless CTS holds it); service() and
// 05h make the paced line send what it holds. Input is read only once the
// door has taken every received byte, so reading byte by byte costs one
// read per batch, and never in service(): a byte taken in just before the
// idle wait sleeps would sit unseen for the whole sleep; left in the line
// it wakes the wait.
//
// A port not initialised is never pumped, so its line keeps its bytes for
// whoever else reads it (the UART model, or a child program). Function 04h
// opens the port's line and answers 0x1954 when that works, and not at all
// with KESTRIX_FOSSIL=off (in any case), as if no driver were loaded.
//
// Functions (AH; DX = port):
//   00h  rate from AL bits 5-7 (19200, 38400, 300, 600, 1200, 2400, 4800,
//        9600); the line is always 8N1. Returns the status as 03h.
//   02h  next received byte in AL, AH = 0; waits in the idle wait while
//        pumping. Returns AH = 0x80 (time-out) instead of waiting forever
//        when the caller is gone (no carrier, or no line).
//   03h  status: AH bit 0 data waiting, bit 5 room to transmit, bit 6
//        nothing left to send (buffer, paced line and line); AL bit 7
//        carrier, bit 3 set. Held output is not sent for it (the port
//        layer's drain calls service() first), so bit 6 is clear while the
//        paced line holds output.
//   04h  initialise: AX = 0x1954, BH = revision 5, BL = highest function.
//   05h  deinitialise: the port stops being pumped; its buffers are kept for
//        the next 04h, so type-ahead and unsent output survive a program run.
//   06h  DTR: AL = 1 raise, 0 lower.
//   09h  purge output: the transmit buffer and what the line holds.
//   0Ah  purge input: the receive buffer and what the line holds.
//   0Bh  transmit AL without waiting: AX = 1 taken, 0 buffer full.
//   0Fh  flow control AL: bit 1 (CTS/RTS) holds transmission while the
//        line's CTS is low. XON/XOFF (bits 0 and 3) is not offered: the
//        lines carry 8-bit data, and a device line does its own RTS.
//   19h  write block ES:DI, CX bytes without waiting: AX = bytes taken.
// Other functions leave the registers as they are.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>

#include "host/fossil.h"

namespace host {

class PacedLine;

class FossilService : public Fossil {
 public:
  static constexpr size_t kBufferSize = 4096;
  static constexpr uint16_t kSignature = 0x1954;

  void call(FossilRegisters& registers) override;
  // Makes every port's line send what it holds for the caller.
  void service() override;

 private:
  // A byte ring that hands out its contiguous pieces for batched transfers.
  struct Ring {
    std::array<uint8_t, kBufferSize> bytes{};
    size_t head = 0;  // oldest byte
    size_t count = 0;
    size_t room() const { return kBufferSize - count; }
    void clear() { head = count = 0; }
    uint8_t take();
    size_t put(const uint8_t* data, size_t size);
    // The oldest run of bytes that lies in one piece.
    const uint8_t* front_piece(size_t* size) const;
    void consume(size_t size);
    // The free run after the newest byte.
    uint8_t* back_piece(size_t* size);
    void commit(size_t size);
  };

  struct Port {
    bool active = false;
    bool cts_flow = false;
    bool dtr = true;  // as the line was opened
    Ring rx;
    Ring tx;
  };

  // One function of the table: its number (AH), what it does for an
  // initialised port, and AX for a port that was not (or kUnchanged).
  struct Function {
    uint8_t number;
    void (FossilService::*run)(FossilRegisters& r, Port& port, PacedLine* line);
    uint32_t uninitialised_ax;
  };
  static const Function kFunctions[];

  void initialise(FossilRegisters& r);
  void set_rate(FossilRegisters& r, Port& port, PacedLine* line);
  void receive(FossilRegisters& r, Port& port, PacedLine* line);
  void report_status(FossilRegisters& r, Port& port, PacedLine* line);
  void deinitialise(FossilRegisters& r, Port& port, PacedLine* line);
  void dtr(FossilRegisters& r, Port& port, PacedLine* line);
  void purge_output(FossilRegisters& r, Port& port, PacedLine* line);
  void purge_input(FossilRegisters& r, Port& port, PacedLine* line);
  void transmit_byte(FossilRegisters& r, Port& port, PacedLine* line);
  void flow_control(FossilRegisters& r, Port& port, PacedLine* line);
  void write_block(FossilRegisters& r, Port& port, PacedLine* line);
  // The transmit buffer to the paced line, as much as it takes.
  void hand_on_output(Port& port, PacedLine* line);
  // One read into the empty receive buffer.
  void take_input(Port& port, PacedLine* line);
  size_t transmit(Port& port, PacedLine* line, const uint8_t* bytes, size_t size);
  uint16_t status(Port& port, PacedLine* line);
  void receive_with_wait(FossilRegisters& r, int port_number, Port& port);
  Port* active_port(int port_number);

  std::map<int, Port> ports_;
};

}  // namespace host
