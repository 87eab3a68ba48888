/*
 * Keeps one PacedLine per port, made on first request and attached again when line() returns
 * another Line, and passes flush, refresh and byte count requests on to them.
 */
#include "host/serial_ports.h"

namespace host {

PacedLine* SerialPorts::paced_line(int port) {
  Line* target = line(port);
  if (target == nullptr) return nullptr;
  std::unique_ptr<PacedLine>& paced = paced_[port];
  if (!paced) paced = std::make_unique<PacedLine>();
  // A line opened anew (or a test's new line) starts with nothing held.
  if (paced->target() != target) paced->attach(target);
  return paced.get();
}

void SerialPorts::hand_on_output() {
  for (auto& [port, paced] : paced_) {
    // A port whose line has closed or changed is skipped until paced_line() attaches the new one.
    if (paced->target() != nullptr && line(port) == paced->target()) paced->hand_on();
  }
}

void SerialPorts::look_afresh() {
  for (auto& [port, paced] : paced_) paced->look_afresh();
}

uint64_t SerialPorts::bytes_sent() const {
  uint64_t sent = 0;
  for (const auto& [port, paced] : paced_) sent += paced->sent();
  return sent;
}

}  // namespace host
