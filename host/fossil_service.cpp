#include "host/fossil_service.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/idle.h"
#include "host/line.h"
#include "host/posix/posix_services.h"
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

// The transmit half of a pump (Port is FossilService's, deduced): as much of
// the buffer as the line takes, in at most two pieces. CTS is asked once per
// pump, not per byte.
template <typename Port>
void hand_on_output(Port& port, Line& line) {
  if (port.tx.count == 0 || (port.cts_flow && !line.cts())) return;
  while (port.tx.count > 0) {
    size_t piece = 0;
    const uint8_t* bytes = port.tx.front_piece(&piece);
    const size_t taken = line.write(bytes, piece);
    port.tx.consume(taken);
    if (taken < piece) break;
  }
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

void FossilService::pump(int port_number, Port& port) {
  Line* line = serial_ports().line(port_number);
  if (line == nullptr) {
    port.tx.clear();  // nothing connected: output goes nowhere
    return;
  }
  hand_on_output(port, *line);
  // The line is asked again only when the door has taken everything, so
  // reading byte by byte costs one read per batch, not one per byte.
  if (port.rx.count == 0) {
    port.rx.clear();
    size_t piece = 0;
    uint8_t* free = port.rx.back_piece(&piece);
    port.rx.commit(line->read(free, piece));
  }
}

uint16_t FossilService::status(Port& port, Line* line) {
  uint8_t ah = 0;
  uint8_t al = kAlwaysSet;
  if (port.rx.count > 0) ah |= kDataReady;
  if (port.tx.room() > 0) ah |= kTransmitRoom;
  // Bytes the line still holds count too, so that a drain before hang-up
  // waits for them.
  if (port.tx.count == 0 && (line == nullptr || line->output_pending() == 0)) ah |= kTransmitEmpty;
  if (line != nullptr && line->carrier()) al |= kCarrierDetect;
  return static_cast<uint16_t>(ah << 8 | al);
}

void FossilService::set_rate(uint8_t code, Line* line) {
  // Word length, parity and stop bits (AL bits 0-4) are not used: a line
  // is always 8N1.
  if (line != nullptr) line->set_rate(kRates[code >> 5]);
}

void FossilService::initialise(FossilRegisters& r) {
  // Hidden, or no line: the registers come back as they went in, which is
  // what a machine without a FOSSIL driver answers.
  if (hidden_by_environment()) return;
  std::string error;
  if (!serial_ports().open(r.dx, &error)) return;
  Port& port = ports_[r.dx];
  port.active = true;
  if (!port.dtr) {  // initialising raises DTR
    if (Line* line = serial_ports().line(r.dx)) line->set_dtr(true);
    port.dtr = true;
  }
  r.ax = kSignature;
  r.bx = kInitialiseInfo;
  pump(r.dx, port);
}

void FossilService::receive_with_wait(FossilRegisters& r, int port_number, Port& port) {
  for (;;) {
    pump(port_number, port);
    if (port.rx.count > 0) {
      r.ax = port.rx.take();
      return;
    }
    // A driver would wait for ever; with the caller gone nothing can come,
    // so the wait ends with the time-out bit instead of hanging the door.
    Line* line = serial_ports().line(port_number);
    if (line == nullptr || !line->carrier()) {
      r.ax = kTimedOut;
      return;
    }
    idle().wait(kIdleSliceMs);
  }
}

void FossilService::call(FossilRegisters& r) {
  const uint8_t function = r.ax >> 8;
  const uint8_t al = r.ax & 0xFF;
  if (function == 0x04) {
    initialise(r);
    return;
  }
  const int port_number = r.dx;
  Port* port = active_port(port_number);
  if (port == nullptr) {
    // A port that was not initialised has no buffers: nothing to read,
    // nothing is taken, nothing is pending.
    switch (function) {
      case 0x02: r.ax = kTimedOut; break;
      case 0x03: r.ax = static_cast<uint16_t>(kTransmitEmpty << 8 | kAlwaysSet); break;
      case 0x0B:
      case 0x19: r.ax = 0; break;
      default: break;
    }
    return;
  }
  Line* line = serial_ports().line(port_number);
  switch (function) {
    case 0x00:
      set_rate(al, line);
      pump(port_number, *port);
      r.ax = status(*port, line);
      break;
    case 0x02:
      receive_with_wait(r, port_number, *port);
      break;
    case 0x03:
      pump(port_number, *port);
      r.ax = status(*port, line);
      break;
    case 0x05:
      pump(port_number, *port);  // a last chance for what is queued
      port->active = false;
      break;
    case 0x06:
      port->dtr = al != 0;
      if (line != nullptr) line->set_dtr(port->dtr);
      break;
    case 0x09:
      port->tx.clear();
      if (line != nullptr) line->discard_output();
      break;
    case 0x0A:
      port->rx.clear();
      if (line != nullptr) line->discard_input();
      break;
    case 0x0B:
      // Queued only: single bytes go out together at the next pump.
      if (port->tx.room() == 0) pump(port_number, *port);
      r.ax = port->tx.put(&al, 1);
      break;
    case 0x0F:
      port->cts_flow = al & 0x02;
      break;
    case 0x19: {
      if (r.es_di == nullptr) {
        r.ax = 0;
        break;
      }
      if (port->tx.room() < r.cx) pump(port_number, *port);
      r.ax = static_cast<uint16_t>(port->tx.put(r.es_di, r.cx));
      pump(port_number, *port);
      break;
    }
    default:
      break;
  }
}

// Output only. The idle wait calls this just before it sleeps, right after
// the door last asked for input: a byte read from the line now would sit in
// the receive buffer, which poll() cannot see, for the whole sleep. Left in
// the line it wakes the wait, and the door's next call (02h, 03h) reads it.
void FossilService::service() {
  for (auto& [port_number, port] : ports_) {
    if (!port.active) continue;
    if (Line* line = serial_ports().line(port_number)) {
      hand_on_output(port, *line);
    } else {
      port.tx.clear();  // nothing connected: output goes nowhere
    }
  }
}

Fossil* posix_fossil() {
  // Never destroyed, like the bus: the exit list may still close the port.
  static FossilService* const fossil = new FossilService;
  return fossil;
}

}  // namespace host
