#include "door/term/gathered_output.h"

#include <algorithm>
#include <cstring>

#include "door/com/com.h"
#include "door/term/emulator.h"
#include "kestrix/control.h"

namespace kestrix {

uint32_t output_gathered = 0;

namespace {

LineGather* gathering = nullptr;

}  // namespace

void send_lines_to_caller(const char* lines, size_t length) {
  if (kx_control.baud != 0) kx_port_send_block(reinterpret_cast<const uint8_t*>(lines), static_cast<int16_t>(length));
}

void hand_on_gathered_output() {
  if (gathering != nullptr) gathering->hand_on();
}

LineGather::LineGather() : outer_(gathering) {
  limit_ = std::clamp<size_t>(port_block_pass(), display::kLineBufferSize, kSize);
  gathering = this;
}

LineGather::~LineGather() { gathering = outer_; }

void LineGather::add(size_t length) {
  used_ += length;
  ++output_gathered;
  if (limit_ - used_ < display::kLineBufferSize) hand_on();
}

void LineGather::hand_on() {
  // Emptied first: a step reached while the lines go must find nothing
  // left to hand on.
  const size_t length = used_;
  if (length == 0) return;
  used_ = 0;
  write_emulated_bytes(bytes_, length, false);
  send_lines_to_caller(bytes_, length);
}

void LineGather::hand_on_before_next(size_t length) {
  const size_t at = used_;
  hand_on();
  std::memmove(bytes_, bytes_ + at, length + 1);
}

}  // namespace kestrix
