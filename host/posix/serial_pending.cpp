// Stand-ins until the serial host services land: no lines, no FOSSIL, an
// empty bus.
#include "host/posix/posix_services.h"

namespace host {
namespace {

// Each open fails with a message and no port has a line, so callers must be ready for a null Line.
class NoSerialPorts : public SerialPorts {
 public:
  bool open(int, std::string* error) override {
    *error = "serial lines are not built yet";
    return false;
  }
  Line* line(int) override { return nullptr; }
};

class NoFossil : public Fossil {
 public:
  // Leaves the registers as the caller set them.
  void call(FossilRegisters&) override {}
};

class EmptyBus : public Bus {
 public:
  // Reads as all ones, like a PC port that no card answers.
  uint8_t inp(uint16_t) override { return 0xFF; }
  void outp(uint16_t, uint8_t) override {}
  void disable() override { enabled_ = false; }
  void enable() override { enabled_ = true; }
  bool interrupts_enabled() override { return enabled_; }
  InterruptHandler get_vector(uint8_t) override { return nullptr; }
  void set_vector(uint8_t, InterruptHandler) override {}
  // Zero is how the BIOS table marks a port that is not fitted.
  uint16_t bios_com_address(int) override { return 0; }
  void service() override {}

 private:
  // Only remembered, so interrupts_enabled answers with the last disable or enable.
  bool enabled_ = true;
};

}  // namespace

SerialPorts* posix_serial_ports() {
  static NoSerialPorts ports;
  return &ports;
}
Fossil* posix_fossil() {
  static NoFossil fossil;
  return &fossil;
}
Bus* posix_bus() {
  static EmptyBus bus;
  return &bus;
}

}  // namespace host
