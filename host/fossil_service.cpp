#include "host/fossil_service.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/clock.h"
#include "host/host.h"
#include "host/idle.h"
#include "host/line.h"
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

// sent_at_ms after a wait, or before the first output.
constexpr int64_t kNeverSent = INT64_MIN;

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

// Held output to the line (Port is FossilService's, deduced): as much of
// the buffer as the line takes, in at most two pieces. CTS is asked once per
// batch, not per byte.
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

size_t FossilService::hold(Port& port, const uint8_t* bytes, size_t size, int64_t now_ms) {
  const bool was_empty = port.tx.count == 0;
  const size_t taken = port.tx.put(bytes, size);
  if (was_empty && taken > 0) {
    port.held_since_ms = now_ms;
    port.line_full = false;
  }
  return taken;
}

void FossilService::send_held(int port_number, Port& port, int64_t now_ms) {
  if (port.tx.count == 0) return;
  Line* line = serial_ports().line(port_number);
  if (line == nullptr) {
    port.tx.clear();  // nothing connected: output goes nowhere
    return;
  }
  const size_t before = port.tx.count;
  hand_on_output(port, *line);
  if (port.tx.count != before) {
    port.line_empty = false;
    port.sent_at_ms = now_ms;
  }
  if (port.tx.count > 0) {
    // Refused: tried again in the next millisecond, not at every call.
    port.held_since_ms = now_ms;
    port.line_full = true;
  }
}

void FossilService::send_if_due(int port_number, Port& port, int64_t now_ms) {
  if (port.tx.count == 0) return;
  // != rather than a difference: a calendar clock set back must not hold
  // output until it catches up. Output after a quiet millisecond goes at
  // once (a door that writes now and then never waits for its next call);
  // what follows it within the millisecond is gathered.
  const bool aged = now_ms != port.held_since_ms;
  const bool first = now_ms != port.sent_at_ms;
  const bool enough = port.tx.count >= kSendMark;
  if (aged || (!port.line_full && (first || enough))) send_held(port_number, port, now_ms);
}

void FossilService::look_at_line(int port_number, Port& port, int64_t now_ms) {
  send_held(port_number, port, now_ms);
  port.looked = true;
  port.looked_at_ms = now_ms;
  Line* line = serial_ports().line(port_number);
  if (line == nullptr) {
    port.carrier = false;
    port.line_empty = true;
    return;
  }
  // Carrier first: on a stream line the same poll tells whether there is
  // input, and an empty line is then not read at all.
  port.carrier = line->carrier();
  if (port.rx.count == 0) take_input(port, *line);
  // Bytes the line still holds count too, so that a drain before hang-up
  // waits for them.
  port.line_empty = port.tx.count == 0 && line->output_pending() == 0;
}

void FossilService::take_input(Port& port, Line& line) {
  port.rx.clear();
  size_t piece = 0;
  uint8_t* free = port.rx.back_piece(&piece);
  const size_t got = line.read(free, piece);
  port.rx.commit(got);
  port.input_flowing = got > 0;
}

void FossilService::refresh(int port_number, Port& port, int64_t now_ms) {
  if (!port.looked || now_ms != port.looked_at_ms) {
    look_at_line(port_number, port, now_ms);
    return;
  }
  send_if_due(port_number, port, now_ms);
  // A caller who sends fast (a paste, a flood) is read at the door's pace,
  // not once per millisecond.
  if (port.rx.count == 0 && port.input_flowing) {
    if (Line* line = serial_ports().line(port_number)) take_input(port, *line);
  }
}

uint16_t FossilService::status(const Port& port) const {
  uint8_t ah = 0;
  uint8_t al = kAlwaysSet;
  if (port.rx.count > 0) ah |= kDataReady;
  if (port.tx.room() > 0) ah |= kTransmitRoom;
  if (port.tx.count == 0 && port.line_empty) ah |= kTransmitEmpty;
  if (port.carrier) al |= kCarrierDetect;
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
  port.sent_at_ms = kNeverSent;
  look_at_line(r.dx, port, clock().coarse_ms());
}

void FossilService::receive_with_wait(FossilRegisters& r, int port_number, Port& port) {
  for (;;) {
    const int64_t now_ms = clock().coarse_ms();
    if (port.rx.count == 0) {
      look_at_line(port_number, port, now_ms);  // waiting for a byte: always asked
    } else {
      send_if_due(port_number, port, now_ms);
    }
    if (port.rx.count > 0) {
      r.ax = port.rx.take();
      return;
    }
    // A driver would wait for ever; with the caller gone nothing can come,
    // so the wait ends with the time-out bit instead of hanging the door.
    if (!port.carrier) {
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
  // The line is looked up only by the functions that act on it: status
  // and block writes, the busy ones, mostly need only the buffers.
  const auto line = [port_number] { return serial_ports().line(port_number); };
  const int64_t now_ms = clock().coarse_ms();
  switch (function) {
    case 0x00:
      set_rate(al, line());
      look_at_line(port_number, *port, now_ms);
      r.ax = status(*port);
      break;
    case 0x02:
      receive_with_wait(r, port_number, *port);
      break;
    case 0x03:
      refresh(port_number, *port, now_ms);
      r.ax = status(*port);
      break;
    case 0x05:
      send_held(port_number, *port, now_ms);  // a last chance for what is queued
      port->active = false;
      port->looked = false;
      break;
    case 0x06:
      port->dtr = al != 0;
      if (Line* connected = line()) connected->set_dtr(port->dtr);
      port->looked = false;  // carrier may have gone with it
      break;
    case 0x09:
      port->tx.clear();
      if (Line* connected = line()) connected->discard_output();
      port->looked = false;
      break;
    case 0x0A:
      port->rx.clear();
      if (Line* connected = line()) connected->discard_input();
      port->looked = false;
      break;
    case 0x0B:
      if (port->tx.room() == 0) send_held(port_number, *port, now_ms);
      r.ax = static_cast<uint16_t>(hold(*port, &al, 1, now_ms));
      send_if_due(port_number, *port, now_ms);
      break;
    case 0x0F:
      port->cts_flow = al & 0x02;
      break;
    case 0x19: {
      if (r.es_di == nullptr) {
        r.ax = 0;
        break;
      }
      if (port->tx.room() < r.cx) send_held(port_number, *port, now_ms);
      r.ax = static_cast<uint16_t>(hold(*port, r.es_di, r.cx, now_ms));
      send_if_due(port_number, *port, now_ms);
      break;
    }
    default:
      break;
  }
}

// Output only. The idle wait calls this just before it sleeps, right after
// the door last asked for input: a byte read from the line now would sit in
// the receive buffer, which poll() cannot see, for the whole sleep. Left in
// the line it wakes the wait, and the door's next call (02h, 03h), which
// looks at the line afresh, reads it.
void FossilService::service() {
  const int64_t now_ms = clock().coarse_ms();
  for (auto& [port_number, port] : ports_) {
    if (!port.active) continue;
    send_held(port_number, port, now_ms);
    port.looked = false;
    port.sent_at_ms = kNeverSent;  // the door's first output after a wait goes at once
  }
}

}  // namespace host
