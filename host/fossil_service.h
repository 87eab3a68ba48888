// The POSIX FOSSIL service: INT 14h over the lines behind the COM ports.
//
// Principles of operation. Each port that function 04h initialised has a
// receive and a transmit buffer of its own. Bytes move between them and the
// port's line (host::serial_ports().line) in batches, and the line is asked
// as seldom as the door's latency allows:
//   - Output from 19h and 0Bh is gathered in the transmit buffer and handed
//     to the line in big pieces. It goes at once when the line had nothing
//     from us in this millisecond or since the last idle wait (a door that
//     writes now and then never waits for its next call); what follows
//     within the millisecond waits until kSendMark bytes are held, a block
//     does not fit, or the next millisecond's first call. service() (the
//     idle wait calls it before it sleeps, the port layer's drain too) and
//     05h hand on everything. So a door that writes line by line or byte by
//     byte costs about one write per millisecond, and nothing it wrote
//     waits much longer than that while it keeps calling.
//   - The line itself (carrier, input, what it still has to send) is looked
//     at once per millisecond: status calls within the same millisecond are
//     answered from what the last look found and from the buffers, without
//     a call on the line. The next call looks afresh after service(), after
//     DTR, purges and 04h, and 02h looks whenever its buffer is empty.
//   - Input is read only once the door has taken every received byte (again
//     within the millisecond only while the last read found some, so a
//     flood is read at the door's pace), and never in service(): a byte
//     taken in just before the idle wait sleeps would sit unseen for the
//     whole sleep; left in the line it wakes the wait.
// A port not initialised is never pumped, so its line keeps its bytes for
// whoever else reads it (the UART model, or a child program). Function 04h
// opens the port's line and answers 0x1954 when that works, and not at all
// with KESTRIX_FOSSIL=off (in any case), as if no driver were loaded. Time
// is host::clock()'s coarse millisecond, so tests move it with the fake
// clock; on Linux it moves in the system timer's steps of 1 to 10 ms, and
// "a millisecond" above is one such step.
//
// Functions (AH; DX = port):
//   00h  rate from AL bits 5-7 (19200, 38400, 300, 600, 1200, 2400, 4800,
//        9600); the line is always 8N1. Returns the status as 03h.
//   02h  next received byte in AL, AH = 0; waits in the idle wait while
//        pumping. Returns AH = 0x80 (time-out) instead of waiting forever
//        when the caller is gone (no carrier, or no line).
//   03h  status: AH bit 0 data waiting, bit 5 room to transmit, bit 6
//        nothing left to send (buffer and line); AL bit 7 carrier, bit 3 set.
//        Held output is not sent for it (the port layer's drain calls
//        service() first), so bit 6 is clear while output is held.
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

class Line;

class FossilService : public Fossil {
 public:
  static constexpr size_t kBufferSize = 4096;
  // Held output goes to the line once this much has gathered.
  static constexpr size_t kSendMark = 3072;
  static constexpr uint16_t kSignature = 0x1954;

  void call(FossilRegisters& registers) override;
  // Hands all held output to the lines, and makes the next call look at
  // each line afresh.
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
    // What the last look at the line found, and when (coarse ms).
    // Not looked: the next call asks the line.
    bool looked = false;
    int64_t looked_at_ms = 0;
    bool carrier = false;
    bool line_empty = true;  // the line had sent all and nothing was written since
    bool input_flowing = false;  // the last read found bytes: more may be there
    // When the oldest held output byte was queued, or the line last
    // refused some: held bytes are due in the next millisecond.
    int64_t held_since_ms = 0;
    bool line_full = false;  // the line refused some in held_since_ms' millisecond
    int64_t sent_at_ms = INT64_MIN;  // when output last went to the line
  };

  void initialise(FossilRegisters& r);
  // Asks the line for carrier, input and what it still holds, after
  // handing on all held output.
  void look_at_line(int port_number, Port& port, int64_t now_ms);
  // A fresh look once per millisecond; in between only output that is due.
  void refresh(int port_number, Port& port, int64_t now_ms);
  void send_held(int port_number, Port& port, int64_t now_ms);
  void send_if_due(int port_number, Port& port, int64_t now_ms);
  // One read into the empty receive buffer: the line is asked again only
  // when the door has taken everything, so reading byte by byte costs one
  // read per batch, not one per byte.
  void take_input(Port& port, Line& line);
  // Queues output; the oldest byte's time starts when the buffer was empty.
  size_t hold(Port& port, const uint8_t* bytes, size_t size, int64_t now_ms);
  uint16_t status(const Port& port) const;
  void receive_with_wait(FossilRegisters& r, int port_number, Port& port);
  void set_rate(uint8_t code, Line* line);
  Port* active_port(int port_number);

  std::map<int, Port> ports_;
};

}  // namespace host
