// Output gathered on its way to the caller and the local screen: the lines
// of a display file sent raw, collected while nothing else is due, so that
// a run of them goes in one send and one drawing.
//
// Principles of operation. A sending loop collects its lines in a
// LineGather and says nothing to anyone about when they may go: it runs
// the kernel step before every line as any output does, and the step alone
// decides what is due. When the step acts (its checks are due, or it runs
// the application's step hook), it first hands on what is gathered, so the
// caller and the screen get the lines before whatever the step writes or
// draws; so does any send (kx_write_block) that comes while lines are
// gathered. Collected bytes count as output for the step, as sends do, so
// a step in the millisecond of its last checks skips them while lines are
// collected, as it does while they are sent.
//
// Offers: LineGather (one at a time; a display shown from a hook inside
// another's gathers on its own), hand_on_gathered_output,
// send_lines_to_caller, output_gathered.
#pragma once

#include <cstddef>
#include <cstdint>

#include "door/term/display_internal.h"

namespace kestrix {

// Hands on what the gathering display holds; nothing when none gathers.
void hand_on_gathered_output();

// A display's lines straight to the caller's port in a remote session: the
// step the display runs before every line is theirs, and a step on each
// side of every send (as kx_write_block runs them) would only repeat it.
void send_lines_to_caller(const char* lines, size_t length);

// Lines gathered so far (it wraps); the kernel step reads it beside the
// port's sends to tell whether output flowed since its last checks.
extern uint32_t output_gathered;

// Lines read straight into one buffer, for one send and one drawing.
class LineGather {
 public:
  // Gathers at most what the port takes in one pass (port_block_pass: the
  // internal driver's ring), so that a send never waits for room in
  // between: the block would otherwise go in several passes with a
  // time-slice release each.
  LineGather();
  ~LineGather();
  LineGather(const LineGather&) = delete;
  LineGather& operator=(const LineGather&) = delete;

  // Room for the next line (display::kLineBufferSize bytes).
  char* next() { return bytes_ + used_; }
  // The line read into next() joins the gathered ones; they go when the
  // next line might not fit.
  void add(size_t length);
  bool empty() const { return used_ == 0; }
  // The caller gets the gathered lines and the screen draws them.
  void hand_on();
  // The same, for a line read into next() that must wait (behind the page
  // prompt): it stays next(), NUL and all.
  void hand_on_before_next(size_t length);

 private:
  static constexpr size_t kSize = 16384;  // within a block send's 16-bit length
  char bytes_[kSize];
  size_t limit_;
  size_t used_ = 0;
  LineGather* outer_;  // the gather this one stands in front of, if any
};

}  // namespace kestrix
