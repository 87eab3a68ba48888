/*
 * Keeps unsent bytes as one contiguous run in a buffer and remembers the line's recent answers.
 * write() appends at the run's end and send_held() takes from its front, while look_if_due()
 * decides whether read() and answer() may reuse what they last learned. With no line attached,
 * writes are swallowed whole and questions get fixed answers.
 */
#include "host/paced_line.h"

#include <algorithm>
#include <cstring>

#include "host/clock.h"
#include "host/host.h"

namespace host {
namespace {

// What a line with nothing behind it calls itself.
const std::string kNoLineName = "no line";

}  // namespace

// Bytes still held for the previous line are dropped, not sent; sent_ keeps counting across lines.
void PacedLine::attach(Line* target) {
  target_ = target;
  mark_ = target != nullptr ? target->batch_size() : kSendMark;
  if (hold_ != kBatchesHeld * mark_) {
    hold_ = kBatchesHeld * mark_;
    bytes_.reset(new uint8_t[hold_]);
  }
  head_ = count_ = 0;
  refused_ = false;
  looked_ = busy_ = written_since_look_ = false;
  known_ = 0;
  read_empty_ = false;
}

void PacedLine::look_if_due() {
  const int64_t now = clock().coarse_ms();
  // != rather than a difference: a clock set back must not freeze the look.
  if (looked_ && busy_ && now == looked_at_ms_) return;
  // A write makes later questions reuse answers only from the next look on. Written and asked in
  // millisecond 5, the line is looked at once more and then left alone until 6; if nothing was
  // written meanwhile, that look clears busy_ and each question asks again.
  busy_ = written_since_look_;
  written_since_look_ = false;
  looked_ = true;
  looked_at_ms_ = now;
  known_ = 0;
  read_empty_ = false;
}

void PacedLine::send_held(int64_t now_ms) {
  if (count_ == 0) return;
  // The line may take only part; the rest stays at head_, in order.
  const size_t taken = target_->write(bytes_.get() + head_, count_);
  sent_ += taken;
  head_ += taken;
  count_ -= taken;
  if (count_ == 0) head_ = 0;
  refused_ = count_ != 0;
  refused_at_ms_ = now_ms;
  // What the line itself still holds has changed.
  if (taken != 0) known_ &= ~kPendingKnown;
}

void PacedLine::send_held_unless_just_refused() {
  const int64_t now = clock().coarse_ms();
  if (!refused_ || now != refused_at_ms_) send_held(now);
}

void PacedLine::hand_on() {
  if (count_ != 0 && target_ != nullptr) send_held(clock().coarse_ms());
}

size_t PacedLine::write(const uint8_t* data, size_t size) {
  if (target_ == nullptr) return size;  // nothing connected: the bytes go nowhere
  const size_t hold = hold_;
  if (count_ + size > hold || count_ >= mark_) send_held_unless_just_refused();
  // The run moves to the front only when the tail lacks room: with a hold of 16, head_ 10 and
  // count_ 4, 5 more bytes would end at 19, but fit after the move.
  if (head_ + count_ + size > hold && head_ != 0) {
    std::memmove(bytes_.get(), bytes_.get() + head_, count_);
    head_ = 0;
  }
  // May be less than size, even 0; the caller must offer the rest again.
  const size_t taken = std::min(size, hold - head_ - count_);
  std::memcpy(bytes_.get() + head_ + count_, data, taken);
  count_ += taken;
  written_since_look_ = true;
  if (count_ >= mark_) send_held_unless_just_refused();
  return taken;
}

size_t PacedLine::read(uint8_t* buffer, size_t size) {
  if (target_ == nullptr) return 0;
  look_if_due();
  if (read_empty_) return 0;
  const size_t got = target_->read(buffer, size);
  read_empty_ = got == 0;
  return got;
}

size_t PacedLine::output_pending() {
  hand_on();
  return queued();
}

// The look comes first because it may clear known_, which decides whether the cached value still
// counts.
template <typename Value>
Value PacedLine::answer(uint8_t known, Value* cached, Value (Line::*ask)()) {
  look_if_due();
  if (!(known_ & known)) {
    *cached = (target_->*ask)();
    known_ |= known;
  }
  return *cached;
}

size_t PacedLine::queued() {
  if (target_ == nullptr) return 0;
  return count_ + answer(kPendingKnown, &line_pending_, &Line::output_pending);
}

bool PacedLine::carrier() { return target_ != nullptr && answer(kCarrierKnown, &carrier_, &Line::carrier); }

bool PacedLine::cts() { return target_ != nullptr && answer(kCtsKnown, &cts_, &Line::cts); }

// Both stores are emptied, and the remembered pending count would be stale.
void PacedLine::discard_output() {
  head_ = count_ = 0;
  refused_ = false;
  if (target_ != nullptr) target_->discard_output();
  look_afresh();
}

void PacedLine::discard_input() {
  if (target_ != nullptr) target_->discard_input();
  look_afresh();
}

// Bytes sent before a change of the wires go out before it: the goodbye
// text must not be cut off by the hang-up that follows it.
void PacedLine::set_dtr(bool on) {
  if (target_ == nullptr) return;
  hand_on();
  target_->set_dtr(on);
  look_afresh();
}

void PacedLine::set_rts(bool on) {
  if (target_ != nullptr) target_->set_rts(on);
}

void PacedLine::set_rate(uint32_t bits_per_second) {
  if (target_ == nullptr) return;
  hand_on();
  target_->set_rate(bits_per_second);
}

int PacedLine::wait_fd() { return target_ != nullptr ? target_->wait_fd() : -1; }

int PacedLine::child_fd() { return target_ != nullptr ? target_->child_fd() : -1; }

// Held bytes must reach the line before the child's own output.
void PacedLine::lend_to_child() {
  if (target_ == nullptr) return;
  hand_on();
  target_->lend_to_child();
}

void PacedLine::take_back_from_child() {
  if (target_ == nullptr) return;
  target_->take_back_from_child();
  look_afresh();
}

const std::string& PacedLine::name() const { return target_ != nullptr ? target_->name() : kNoLineName; }

}  // namespace host
