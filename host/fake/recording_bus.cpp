/*
 * Answers port, vector and interrupt calls from tables a test fills, and keeps a list of what was
 * done in order. When forward is set, calls are also passed to that bus, and its answers mostly
 * replace the local ones. interrupt() runs a handler that set_vector() stored. The query methods
 * at the end only read the event list.
 */
#include "host/fake/recording_bus.h"

#include <cstdio>

namespace host::fake {

uint8_t RecordingBus::inp(uint16_t port) {
  uint8_t value = 0xFF;
  // The first source that has the port wins: scripted values, a reader, the forward bus, a fixed
  // value, the last value written, then 0xFF. With 1 and 2 scripted, two reads return those and
  // the third falls through, as an emptied queue counts as none.
  if (auto queue = scripted.find(port); queue != scripted.end() && !queue->second.empty()) {
    value = queue->second.front();
    queue->second.pop_front();
  } else if (auto reader = readers.find(port); reader != readers.end()) {
    value = reader->second();
  } else if (forward != nullptr) {
    value = forward->inp(port);
  } else if (auto constant = fixed.find(port); constant != fixed.end()) {
    value = constant->second;
  } else if (auto last = latched.find(port); last != latched.end()) {
    value = last->second;
  }
  // Logged after the value is known, so events a reader causes come before this one.
  events.push_back({BusEvent::In, port, value, nullptr});
  return value;
}

void RecordingBus::outp(uint16_t port, uint8_t value) {
  events.push_back({BusEvent::Out, port, value, nullptr});
  // Kept so that a later inp() with no better source reads back what was written.
  latched[port] = value;
  if (forward != nullptr) forward->outp(port, value);
}

void RecordingBus::disable() {
  events.push_back({BusEvent::Disable, 0, 0, nullptr});
  enabled_ = false;
  if (forward != nullptr) forward->disable();
}

void RecordingBus::enable() {
  events.push_back({BusEvent::Enable, 0, 0, nullptr});
  enabled_ = true;
  if (forward != nullptr) forward->enable();
}

bool RecordingBus::interrupts_enabled() {
  // The forward bus's state wins; enabled_ is still updated but not consulted then.
  return forward != nullptr ? forward->interrupts_enabled() : enabled_;
}

InterruptHandler RecordingBus::get_vector(uint8_t vector) {
  events.push_back({BusEvent::GetVector, vector, 0, nullptr});
  if (forward != nullptr) return forward->get_vector(vector);
  const auto found = vectors.find(vector);
  return found == vectors.end() ? nullptr : found->second;
}

void RecordingBus::set_vector(uint8_t vector, InterruptHandler handler) {
  events.push_back({BusEvent::SetVector, vector, 0, handler});
  // Stored even when forwarding, because interrupt() looks for its handler only here.
  vectors[vector] = handler;
  if (forward != nullptr) forward->set_vector(vector, handler);
}

uint16_t RecordingBus::bios_com_address(int port) {
  bios_asked.push_back(port);
  if (forward != nullptr) return forward->bios_com_address(port);
  // Ports 0 to 3 have a table entry; others get 0, though a forward bus is asked whatever the
  // number.
  return port >= 0 && port < 4 ? bios_addresses[port] : 0;
}

void RecordingBus::service() {
  events.push_back({BusEvent::Service, 0, 0, nullptr});
  // Runs after the event is logged, so whatever it causes follows "service" in the list.
  if (on_service) on_service();
  if (forward != nullptr) forward->service();
}

void RecordingBus::interrupt(uint8_t vector) {
  const auto found = vectors.find(vector);
  // Without a handler nothing is run or logged.
  if (found == vectors.end() || found->second == nullptr) return;
  events.push_back({BusEvent::Interrupt, vector, 0, nullptr});
  // The handler runs with the flag off, and the old state returns afterwards whatever it did, as
  // the processor's flags do on return from an interrupt. The flag is not tested first.
  const bool was_enabled = enabled_;
  enabled_ = false;
  found->second();
  enabled_ = was_enabled;
}

std::vector<std::string> RecordingBus::log(size_t first) const {
  std::vector<std::string> lines;
  // Passing an earlier events.size() as first lists just what came since; a value past the end
  // gives an empty list.
  for (size_t i = first; i < events.size(); ++i) {
    const BusEvent& event = events[i];
    char line[24];
    switch (event.kind) {
      case BusEvent::In:
        std::snprintf(line, sizeof line, "in %X=%02X", event.port, event.value);
        break;
      case BusEvent::Out:
        std::snprintf(line, sizeof line, "out %X=%02X", event.port, event.value);
        break;
      case BusEvent::Disable:
        std::snprintf(line, sizeof line, "cli");
        break;
      case BusEvent::Enable:
        std::snprintf(line, sizeof line, "sti");
        break;
      case BusEvent::GetVector:
        // Vector events carry the vector number in the port field.
        std::snprintf(line, sizeof line, "getvec %02X", event.port);
        break;
      case BusEvent::SetVector:
        std::snprintf(line, sizeof line, "setvec %02X", event.port);
        break;
      case BusEvent::Service:
        std::snprintf(line, sizeof line, "service");
        break;
      case BusEvent::Interrupt:
        std::snprintf(line, sizeof line, "int %02X", event.port);
        break;
    }
    lines.emplace_back(line);
  }
  return lines;
}

std::vector<uint8_t> RecordingBus::writes_to(uint16_t port) const {
  std::vector<uint8_t> values;
  for (const BusEvent& event : events) {
    if (event.kind == BusEvent::Out && event.port == port) values.push_back(event.value);
  }
  return values;
}

bool RecordingBus::touched_port(uint16_t port) const {
  for (const BusEvent& event : events) {
    // The kind must be checked too, or vector 0C would pass for port 0C.
    if ((event.kind == BusEvent::In || event.kind == BusEvent::Out) && event.port == port) return true;
  }
  return false;
}

bool RecordingBus::touched_vectors() const {
  for (const BusEvent& event : events) {
    if (event.kind == BusEvent::GetVector || event.kind == BusEvent::SetVector) return true;
  }
  return false;
}

}  // namespace host::fake
