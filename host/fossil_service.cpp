#include "host/fossil_service.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/idle.h"
#include "host/paced_line.h"
#include "host/process.h"
#include "host/serial_ports.h"

namespace host {
namespace {

// Status bits of function 03h.
constexpr uint8_t kDataReady = 0x01;        // AH
constexpr uint8_t kTransmitRoom = 0x20;     // AH
constexpr uint8_t kTransmitEmpty = 0x40;    // AH
constexpr uint8_t kAlwaysSet = 0x08;        // AL
constexpr uint8_t kCarrierDetect = 0x80;    // AL
constexpr uint16_t kTimedOut = 0x8000;      // AH bit 7 of function 02h
// A function that leaves AX alone on a port that was not initialised.
constexpr uint32_t kUnchanged = 0x10000;

constexpr uint16_t kInitialiseInfo = 0x0519;  // BH revision 5, BL highest function 19h

// AL bits 5-7 of function 00h; codes 000 and 001 are the FOSSIL's additions
// above the BIOS table.
constexpr uint32_t kRates[8] = {19200, 38400, 300, 600, 1200, 2400, 4800, 9600};

bool hidden_by_environment() {
  const char* setting = process().get_env("KESTRIX_FOSSIL");
  if (setting == nullptr) return false;
  std::string value(setting);
  std::transform(value.begin(), value.end(), value.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return value == "off";
}

}  // namespace

uint8_t FossilService::Ring::take() {
  const uint8_t byte = bytes[head];
  head = (head + 1) % kBufferSize;
  --count;
  return byte;
}

size_t FossilService::Ring::put(const uint8_t* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    size_t piece = 0;
    uint8_t* free = back_piece(&piece);
    if (piece == 0) break;
    piece = std::min(piece, size - done);
    std::memcpy(free, data + done, piece);
    commit(piece);
    done += piece;
  }
  return done;
}

const uint8_t* FossilService::Ring::front_piece(size_t* size) const {
  *size = std::min(count, kBufferSize - head);
  return bytes.data() + head;
}

void FossilService::Ring::consume(size_t size) {
  head = (head + size) % kBufferSize;
  count -= size;
  if (count == 0) head = 0;  // keeps the whole buffer in one piece for the next batch
}

uint8_t* FossilService::Ring::back_piece(size_t* size) {
  const size_t tail = (head + count) % kBufferSize;
  *size = count == kBufferSize ? 0 : (tail >= head ? kBufferSize - tail : head - tail);
  return bytes.data() + tail;
}

void FossilService::Ring::commit(size_t size) { count += size; }

FossilService::Port* FossilService::active_port(int port_number) {
  const auto found = ports_.find(port_number);
  return (found != ports_.end() && found->second.active) ? &found->second : nullptr;
}

void FossilService::hand_on_output(Port& port, PacedLine* line) {
  if (line == nullptr) {
    port.tx.clear();  // nothing connected: output goes nowhere
    return;
  }
  // CTS is asked once per batch, not per byte.
  if (port.tx.count == 0 || (port.cts_flow && !line->cts())) return;
  while (port.tx.count > 0) {
    size_t piece = 0;
    const uint8_t* bytes = port.tx.front_piece(&piece);
    const size_t taken = line->write(bytes, piece);
    port.tx.consume(taken);
    if (taken < piece) break;
  }
}

size_t FossilService::transmit(Port& port, PacedLine* line, const uint8_t* bytes, size_t size) {
  size_t taken = 0;
  // With nothing waiting before them the bytes go straight to the paced
  // line, without a copy into the buffer; what it does not take waits here.
  if (port.tx.count == 0 && line != nullptr && !(port.cts_flow && !line->cts())) {
    taken = line->write(bytes, size);
  }
  if (port.tx.room() < size - taken) hand_on_output(port, line);
  taken += port.tx.put(bytes + taken, size - taken);
  hand_on_output(port, line);
  return taken;
}

void FossilService::take_input(Port& port, PacedLine* line) {
  if (port.rx.count != 0 || line == nullptr) return;
  port.rx.clear();
  size_t piece = 0;
  uint8_t* free = port.rx.back_piece(&piece);
  port.rx.commit(line->read(free, piece));
}

uint16_t FossilService::status(Port& port, PacedLine* line) {
  take_input(port, line);
  uint8_t ah = 0;
  uint8_t al = kAlwaysSet;
  if (port.rx.count > 0) ah |= kDataReady;
  if (port.tx.room() > 0) ah |= kTransmitRoom;
  // What the paced line holds and the line still has to send count too, so
  // that a drain before hang-up waits for them.
  if (port.tx.count == 0 && (line == nullptr || line->queued() == 0)) ah |= kTransmitEmpty;
  if (line != nullptr && line->carrier()) al |= kCarrierDetect;
  return static_cast<uint16_t>(ah << 8 | al);
}

void FossilService::initialise(FossilRegisters& r) {
  // Hidden, or no line: the registers come back as they went in, which is
  // what a machine without a FOSSIL driver answers.
  if (hidden_by_environment()) return;
  std::string error;
  if (!serial_ports().open(r.dx, &error)) return;
  Port& port = ports_[r.dx];
  port.active = true;
  PacedLine* line = serial_ports().paced_line(r.dx);
  if (!port.dtr) {  // initialising raises DTR
    if (line != nullptr) line->set_dtr(true);
    port.dtr = true;
  }
  if (line != nullptr) line->look_afresh();
  r.ax = kSignature;
  r.bx = kInitialiseInfo;
}

void FossilService::receive_with_wait(FossilRegisters& r, int port_number, Port& port) {
  for (;;) {
    PacedLine* line = serial_ports().paced_line(port_number);
    take_input(port, line);
    if (port.rx.count > 0) {
      r.ax = port.rx.take();
      return;
    }
    // A driver would wait for ever; with the caller gone nothing can come,
    // so the wait ends with the time-out bit instead of hanging the door.
    if (line == nullptr || !line->carrier()) {
      r.ax = kTimedOut;
      return;
    }
    idle().wait(kUntilDue);
    line->look_afresh();  // waiting for a byte: the line is asked every time
  }
}

// Each function after 04h, for an initialised port: the registers, the
// port's buffers and its paced line (null when the line has gone).
void FossilService::set_rate(FossilRegisters& r, Port& port, PacedLine* line) {
  // Word length, parity and stop bits (AL bits 0-4) are not used: a line is
  // always 8N1.
  if (line != nullptr) line->set_rate(kRates[(r.ax & 0xFF) >> 5]);
  r.ax = status(port, line);
}

void FossilService::receive(FossilRegisters& r, Port& port, PacedLine*) { receive_with_wait(r, r.dx, port); }

void FossilService::report_status(FossilRegisters& r, Port& port, PacedLine* line) { r.ax = status(port, line); }

void FossilService::deinitialise(FossilRegisters&, Port& port, PacedLine* line) {
  // A last chance for what is queued.
  hand_on_output(port, line);
  if (line != nullptr) line->hand_on();
  port.active = false;
}

void FossilService::dtr(FossilRegisters& r, Port& port, PacedLine* line) {
  port.dtr = (r.ax & 0xFF) != 0;
  if (line != nullptr) line->set_dtr(port.dtr);
}

void FossilService::purge_output(FossilRegisters&, Port& port, PacedLine* line) {
  port.tx.clear();
  if (line != nullptr) line->discard_output();
}

void FossilService::purge_input(FossilRegisters&, Port& port, PacedLine* line) {
  port.rx.clear();
  if (line != nullptr) line->discard_input();
}

void FossilService::transmit_byte(FossilRegisters& r, Port& port, PacedLine* line) {
  const uint8_t byte = r.ax & 0xFF;
  r.ax = static_cast<uint16_t>(transmit(port, line, &byte, 1));
}

void FossilService::flow_control(FossilRegisters& r, Port& port, PacedLine*) { port.cts_flow = r.ax & 0x02; }

void FossilService::write_block(FossilRegisters& r, Port& port, PacedLine* line) {
  r.ax = r.es_di == nullptr ? 0 : static_cast<uint16_t>(transmit(port, line, r.es_di, r.cx));
}

const FossilService::Function FossilService::kFunctions[] = {
    {0x00, &FossilService::set_rate, 0},
    {0x02, &FossilService::receive, kTimedOut},
    {0x03, &FossilService::report_status, static_cast<uint16_t>(kTransmitEmpty << 8 | kAlwaysSet)},
    {0x05, &FossilService::deinitialise, kUnchanged},
    {0x06, &FossilService::dtr, kUnchanged},
    {0x09, &FossilService::purge_output, kUnchanged},
    {0x0A, &FossilService::purge_input, kUnchanged},
    {0x0B, &FossilService::transmit_byte, 0},
    {0x0F, &FossilService::flow_control, kUnchanged},
    {0x19, &FossilService::write_block, 0},
};

void FossilService::call(FossilRegisters& r) {
  const uint8_t number = r.ax >> 8;
  if (number == 0x04) {
    initialise(r);
    return;
  }
  for (const Function& function : kFunctions) {
    if (function.number != number) continue;
    if (Port* port = active_port(r.dx)) {
      (this->*function.run)(r, *port, serial_ports().paced_line(r.dx));
    } else if (function.uninitialised_ax != kUnchanged) {
      // A port that was not initialised has no buffers: nothing to read,
      // nothing is taken, nothing is pending.
      r.ax = static_cast<uint16_t>(function.uninitialised_ax);
    }
    return;
  }
  // Other functions leave the registers as they are.
}

// Output only: a byte read from the line now, just before the idle wait
// sleeps, would sit in the receive buffer, which poll() cannot see, for the
// whole sleep. Left in the line it wakes the wait, and the door's next call
// reads it.
void FossilService::service() {
  for (auto& [port_number, port] : ports_) {
    if (!port.active) continue;
    PacedLine* line = serial_ports().paced_line(port_number);
    hand_on_output(port, line);
    if (line != nullptr) line->hand_on();
  }
}

}  // namespace host
