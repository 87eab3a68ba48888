// Fake serial side for tests: a caller's line in memory and the COM ports
// that stand in front of it.
//
// FakeLine is a Line whose far end is the test: it feeds the bytes the caller
// "sends" (feed), reads what the door wrote (written), sets carrier and CTS,
// limits how much the line takes (room) and sees what the door asked for
// (DTR, RTS, rates, purges). It counts read and write calls so that tests
// can check that drivers move bytes in batches, not one call per byte.
//
// FakeSerialPorts is the port table: attach a line to a COM port (0 = COM1);
// open() succeeds for a port with a line and fails with a message naming the
// port for one without.
//
// FakeHost leaves the serial services alone; install these with
// ScopedServices, which puts the previous services back when it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/line.h"
#include "host/serial_ports.h"

namespace host::fake {

class FakeLine : public Line {
 public:
  explicit FakeLine(std::string name = "fake") : name_(std::move(name)) {}

  size_t read(uint8_t* buffer, size_t size) override;
  size_t write(const uint8_t* data, size_t size) override;
  // Takes everything, whatever `room` says, as a queue would.
  size_t write_all(const uint8_t* data, size_t size) override;
  size_t output_pending() override { return pending_output; }
  void discard_output() override;
  void discard_input() override;
  bool carrier() override { return carrier_on; }
  void set_dtr(bool on) override;
  void set_rts(bool on) override;
  bool cts() override { return cts_on; }
  void set_rate(uint32_t bits_per_second) override;
  int wait_fd() override { return fd; }
  int child_fd() override { return child; }
  void lend_to_child() override { lent_to_child = child >= 0; }
  void take_back_from_child() override { lent_to_child = false; }
  const std::string& name() const override { return name_; }
  size_t batch_size() const override { return batch; }

  // The caller sends these bytes; the door's next reads find them.
  void feed(std::string_view bytes) { input_.append(bytes); }
  // Bytes fed but not read yet.
  size_t input_left() const { return input_.size() - input_read_; }

  // What the test sets.
  bool carrier_on = true;
  bool cts_on = true;
  // Bytes the line still takes; each write lowers it. Set 0 for a line that
  // is full, a small number for one that takes part of a block.
  size_t room = std::numeric_limits<size_t>::max();
  // What output_pending() reports (bytes still on their way out).
  size_t pending_output = 0;
  // Lowering DTR hangs up, as on lines without modem wires.
  bool hang_up_on_dtr_low = false;
  int fd = -1;
  int child = -1;  // what child_fd() reports
  size_t batch = kTerminalBatch;  // what batch_size() reports

  // What the door did.
  std::string written;
  bool dtr = true;
  bool rts = true;
  std::vector<bool> dtr_changes;  // every set_dtr in order
  std::vector<uint32_t> rates;    // every set_rate in order
  int reads = 0;                  // read() calls
  int writes = 0;                 // write() calls that offered bytes
  int input_discards = 0;
  int output_discards = 0;
  bool lent_to_child = false;  // between lend_to_child and take_back

 private:
  std::string name_;
  std::string input_;
  size_t input_read_ = 0;
};

class FakeSerialPorts : public SerialPorts {
 public:
  bool open(int port, std::string* error) override;
  Line* line(int port) override;

  // Puts `line` behind COM port `port`; `opened` says whether it counts as
  // open already (as after the port layer's open). Null removes the port's
  // line, as a hang-up that closed it does.
  void attach(int port, Line* line, bool opened = true);
  int opens = 0;  // open() calls

 private:
  struct Entry {
    Line* line = nullptr;
    bool opened = false;
  };
  std::map<int, Entry> ports_;
};

// Installs the given services for its lifetime (declare it after a
// FakeHost, so that it is undone first).
class ScopedServices {
 public:
  explicit ScopedServices(const Services& services) : previous_(install(services)) {}
  ~ScopedServices() { install(previous_); }
  ScopedServices(const ScopedServices&) = delete;
  ScopedServices& operator=(const ScopedServices&) = delete;

 private:
  Services previous_;
};

}  // namespace host::fake
