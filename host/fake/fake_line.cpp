/*
 * Plays the far end of a serial line from memory. Fed bytes wait in one string behind a read
 * cursor, while written bytes collect in another and use up the room the test allows. The port
 * table hands out a line only once its entry is marked open, by open() or by attach().
 */
#include "host/fake/fake_line.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace host::fake {

size_t FakeLine::read(uint8_t* buffer, size_t size) {
  ++reads;
  const size_t n = std::min(size, input_left());
  if (n > 0) std::memcpy(buffer, input_.data() + input_read_, n);
  input_read_ += n;
  // Once all is read the string starts afresh; after a feed of 5, reads of up to 3 return 3, then
  // 2 and reset it.
  if (input_read_ == input_.size()) {
    input_.clear();
    input_read_ = 0;
  }
  return n;
}

size_t FakeLine::write(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  ++writes;
  // With room 3, a block of 5 stores 3; the next write returns 0 but still counts.
  const size_t n = std::min(size, room);
  written.append(reinterpret_cast<const char*>(data), n);
  room -= n;
  return n;
}

size_t FakeLine::write_all(const uint8_t* data, size_t size) {
  if (size > 0) ++writes;
  written.append(reinterpret_cast<const char*>(data), size);
  // Stops at 0, since an unsigned room would wrap round.
  room -= std::min(room, size);
  return size;
}

void FakeLine::discard_output() {
  ++output_discards;
  pending_output = 0;
}

void FakeLine::discard_input() {
  ++input_discards;
  input_.clear();
  input_read_ = 0;
}

void FakeLine::set_dtr(bool on) {
  dtr = on;
  dtr_changes.push_back(on);
  if (!on && hang_up_on_dtr_low) carrier_on = false;
}

void FakeLine::set_rts(bool on) { rts = on; }

void FakeLine::set_rate(uint32_t bits_per_second) { rates.push_back(bits_per_second); }

bool FakeSerialPorts::open(int port, std::string* error) {
  ++opens;
  const auto found = ports_.find(port);
  if (found == ports_.end() || found->second.line == nullptr) {
    char message[64];
    snprintf(message, sizeof message, "COM%d: no line attached", port + 1);
    *error = message;
    return false;
  }
  found->second.opened = true;
  return true;
}

Line* FakeSerialPorts::line(int port) {
  const auto found = ports_.find(port);
  if (found == ports_.end() || !found->second.opened) return nullptr;
  return found->second.line;
}

void FakeSerialPorts::attach(int port, Line* line, bool opened) {
  ports_[port] = Entry{line, opened && line != nullptr};
}

}  // namespace host::fake
