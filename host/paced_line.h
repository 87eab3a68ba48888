// The paced line: the one place that decides when bytes go to the caller's
// line and how often the line is asked how it is.
//
// Principles of operation. Both serial drivers (the FOSSIL service and the
// 16550 model on the bus) talk to their port's line only through a
// PacedLine, which forwards to the real line (host::serial_ports().line)
// with two rules:
//   - Output is gathered. write() only copies into a buffer; the bytes
//     leave for the line when a batch of them is held (the line's
//     batch_size(): big for sockets and pipes, a few kilobytes for a
//     terminal), when the buffer cannot take a write, and whenever hand_on()
//     asks. The buffer holds four batches. This is the one
//     place where a byte the door sent leaves for the caller. The door's
//     port layer asks for hand_on() before every public library operation
//     returns, so what one operation sent (a display file, a formatted text
//     with its colour codes) goes as a few big writes, and nothing waits
//     for the application's next call. output_pending(), DTR and lending
//     the line to a child hand on first, so a drain or a hang-up never
//     waits on bytes held here.
//   - While output flows, the line is looked at about once a millisecond:
//     carrier, CTS and what the line still has to send are asked once per
//     coarse millisecond of host::clock() and answered from that look in
//     between, and a read that found nothing is not repeated in the same
//     millisecond. A door that is not sending (at a prompt, between the
//     idle waits) has every question asked of the line. look_afresh() (the
//     idle wait calls it when it wakes) makes the next question ask the
//     line in any case. On Linux a coarse millisecond is a step of the system timer
//     (1 to 10 ms); the fake clock moves it in tests.
// A refused write (the caller is not reading) keeps the bytes and is tried
// again a millisecond later or at the next hand_on(), not at every write.
//
// A stage that changes the caller's bytes (the caller's character set,
// caller_line.h) goes between this and the line: it is the Line that
// host::serial_ports().line returns, so it is handed the gathered batches,
// is asked about the line as seldom as the line itself, and everything
// above it (both drivers, the paced line) keeps speaking code page 437.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "host/line.h"

namespace host {

class PacedLine final : public Line {
 public:
  static constexpr size_t kBatchesHeld = 4;
  // The send mark and the hold of a line with the default batch (a
  // terminal, the tests' lines).
  static constexpr size_t kSendMark = kTerminalBatch;
  static constexpr size_t kHoldBytes = kBatchesHeld * kSendMark;
  // How often put() offers a refused line the bytes again.
  static constexpr size_t kRetryStride = 512;

  // Forwards to `target` (null: nothing connected) from a clean state,
  // batching as the target asks.
  void attach(Line* target);
  Line* target() const { return target_; }
  // Held bytes go to the line once this many have gathered.
  size_t send_mark() const { return mark_; }
  size_t hold_bytes() const { return hold_; }

  // Hands every held byte to the line (as much as it takes now).
  void hand_on();
  // The next question asks the line rather than the last look.
  void look_afresh() {
    looked_ = false;
    known_ = 0;
    read_empty_ = false;
  }
  // Bytes written and not yet handed to the line.
  size_t held() const { return count_; }
  // Bytes the line has taken so far, for the idle wait's "did anything move".
  uint64_t sent() const { return sent_; }
  // Held bytes and what the line still has to send, as the current look
  // found it, without handing anything on (output_pending() hands on first).
  size_t queued();

  // One byte, as the UART model sends them: true when taken. Inline, since
  // it runs for every byte the internal driver sends.
  //
  // Below the mark the byte only joins the held ones. Above it (the line
  // refused part of the last send) write() is asked once every
  // kRetryStride bytes, and tries the line again no more than once a
  // millisecond: a clock read for every byte would cost more than the byte.
  bool put(uint8_t byte) {
    const size_t end = head_ + count_;
    if (target_ != nullptr && end < hold_ &&
        (count_ + 1 < mark_ || (refused_ && count_ % kRetryStride != 0))) {
      bytes_[end] = byte;
      ++count_;
      written_since_look_ = true;
      return true;
    }
    return write(&byte, 1) == 1;
  }
  // Bytes as that many put()s take them, up to the first refused one: the
  // run below the mark is one copy. Returns how many were taken.
  size_t put_some(const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
      const size_t end = head_ + count_;
      if (target_ != nullptr && !refused_ && end < hold_ && count_ + 1 < mark_) {
        const size_t run = std::min({size - done, mark_ - 1 - count_, hold_ - end});
        std::memcpy(&bytes_[end], data + done, run);
        count_ += run;
        done += run;
        written_since_look_ = true;
        continue;
      }
      if (!put(data[done])) break;
      ++done;
    }
    return done;
  }

  size_t read(uint8_t* buffer, size_t size) override;
  size_t write(const uint8_t* data, size_t size) override;
  size_t output_pending() override;
  // Asked of the line each time: it changes with time alone.
  size_t output_unconfirmed() override { return target_ != nullptr ? target_->output_unconfirmed() : 0; }
  void discard_output() override;
  void discard_input() override;
  bool carrier() override;
  void set_dtr(bool on) override;
  void set_rts(bool on) override;
  bool cts() override;
  void set_rate(uint32_t bits_per_second) override;
  int wait_fd() override;
  int child_fd() override;
  void lend_to_child() override;
  void take_back_from_child() override;
  const std::string& name() const override;

 private:
  // Starts a new look (every answer asked of the line again) unless output
  // flows and the current look is from this millisecond.
  void look_if_due();
  // One answer of the current look, asked of the line once per look.
  template <typename Value>
  Value answer(uint8_t known, Value* cached, Value (Line::*ask)());
  void send_held(int64_t now_ms);
  // send_held, but a refused send is tried again a millisecond on, not at
  // every write.
  void send_held_unless_just_refused();

  Line* target_ = nullptr;
  size_t mark_ = kSendMark;
  // Left uninitialised, so an idle door's memory is not touched for it.
  size_t hold_ = kHoldBytes;
  std::unique_ptr<uint8_t[]> bytes_{new uint8_t[kHoldBytes]};
  size_t head_ = 0;  // oldest held byte; bytes lie in one piece from here
  size_t count_ = 0;
  uint64_t sent_ = 0;
  bool refused_ = false;  // the last send left bytes held
  int64_t refused_at_ms_ = 0;
  // The answers of the current look that were asked of the line.
  enum : uint8_t { kCarrierKnown = 1, kCtsKnown = 2, kPendingKnown = 4 };
  bool looked_ = false;
  int64_t looked_at_ms_ = 0;
  uint8_t known_ = 0;
  bool carrier_ = false;
  bool cts_ = true;
  size_t line_pending_ = 0;
  bool busy_ = false;  // bytes were written since the look before the last
  bool written_since_look_ = false;
  bool read_empty_ = false;  // the last read found nothing
};

}  // namespace host
