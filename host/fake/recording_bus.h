// A bus for tests: records every port access, interrupt-flag change, vector
// call and service() in order, and answers register reads as the test sets.
//
// A read of a port is answered by the first of these that has an answer:
//   scripted[port]   a queue of answers, one per read
//   readers[port]    a function (a tiny register model a test writes)
//   forward          a real bus with device models, when one is given
//   fixed[port]      a constant (status registers: IIR, LSR, MSR)
//   latched[port]    the last value written, or the test's initial value
//                    (IER, MCR, LCR, the interrupt controllers' masks)
//   0xFF             nothing there: an open bus
// With `forward` set, writes, the interrupt flag, vectors, the BIOS
// addresses and service() go to it as well; the record stays here.
//
// interrupt(vector) runs the installed handler with interrupts disabled,
// as the real bus delivers one, so a test can play the hardware.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/bus.h"

namespace host::fake {

struct BusEvent {
  enum Kind : uint8_t { In, Out, Disable, Enable, GetVector, SetVector, Service, Interrupt };
  Kind kind;
  uint16_t port;   // the port, or the vector number
  uint8_t value;   // read or written
  InterruptHandler handler;  // SetVector
};

class RecordingBus : public Bus {
 public:
  explicit RecordingBus(Bus* forward_to = nullptr) : forward(forward_to) {}

  uint8_t inp(uint16_t port) override;
  void outp(uint16_t port, uint8_t value) override;
  void disable() override;
  void enable() override;
  bool interrupts_enabled() override;
  InterruptHandler get_vector(uint8_t vector) override;
  void set_vector(uint8_t vector, InterruptHandler handler) override;
  uint16_t bios_com_address(int port) override;
  void service() override;

  // Runs the handler installed in `vector` (none: nothing happens).
  void interrupt(uint8_t vector);

  // One line per event, from event `first` on: "in 3F9=0F", "out 3FB=03",
  // "cli", "sti", "getvec 0C", "setvec 0C", "service", "int 0C".
  std::vector<std::string> log(size_t first = 0) const;
  // The values written to `port`, in order.
  std::vector<uint8_t> writes_to(uint16_t port) const;
  // Whether any event reached `port` (for a vector: get or set).
  bool touched_port(uint16_t port) const;
  bool touched_vectors() const;

  std::map<uint16_t, std::deque<uint8_t>> scripted;
  std::map<uint16_t, std::function<uint8_t()>> readers;
  std::map<uint16_t, uint8_t> fixed;
  std::map<uint16_t, uint8_t> latched;
  std::map<uint8_t, InterruptHandler> vectors;
  uint16_t bios_addresses[4] = {};
  std::vector<int> bios_asked;  // ports whose BIOS address was read
  std::function<void()> on_service;
  Bus* forward;

  std::vector<BusEvent> events;

 private:
  bool enabled_ = true;
};

}  // namespace host::fake
