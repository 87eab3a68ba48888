// The pty's unread bytes: what the writer on a pty's slave can tell of the
// bytes the reader on the master has not read yet.
//
// Principles of operation. On Linux the slave sees nothing of them: its
// output queue (TIOCOUTQ) says 0 while the master holds bytes unread, and
// POLLOUT says only that there is room. What the writer does see:
//   - when the pty is full: a write refused (EAGAIN) or taken in part. The
//     pty then holds its capacity, which is not fixed: by the sizes of the
//     writes that filled it, 13,824 to 22,048 bytes on Linux 7.3;
//     kPtyCapacity is above all of them;
//   - how fast the reader takes bytes: between two writes that filled the
//     pty in part, it took what the pty accepted in between. Only those
//     count: the pty frees room a few kilobytes at a time, so a refused
//     write says the pty is full but comes between the moments its reader
//     freed room, and a span between refusals may see nothing taken while
//     the reader reads on. The pace is measured over the last kPaceSpanMs
//     of such writes (or all of them, when they span less).
// From these the estimate keeps the pty's level: full (but never more than
// the door wrote) at a refused write, otherwise the last level, less what
// the reader took since at the measured pace, plus what the pty accepted.
// A writer that lingers until the level is gone gives the reader the time
// it needs: unconfirmed() counts the level down at kPaceShare of the
// measured pace after kLingerMarginMs, and is 0 kLingerCapMs after the last
// write at the latest.
//
// A pty that never filled has told nothing of its reader, who took every
// byte as fast as the door wrote: nothing is unconfirmed then.
//
// Pure logic: times are milliseconds given by the caller, so tests drive it
// with a clock of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace host {

class PtyUnreadEstimate {
 public:
  static constexpr size_t kPtyCapacity = 24 * 1024;
  static constexpr int64_t kPaceSpanMs = 200;
  static constexpr double kPaceShare = 0.8;
  static constexpr int64_t kLingerMarginMs = 100;
  // The delivery wait's own stall bound: a linger never lasts longer.
  static constexpr int64_t kLingerCapMs = 10500;

  explicit PtyUnreadEstimate(size_t capacity = kPtyCapacity) : capacity_(capacity) {}

  // A write of `offered` bytes at `now_ms`, of which the pty took `taken`
  // (fewer: the pty is full now).
  void wrote(int64_t now_ms, size_t offered, size_t taken);

  // Bytes the reader may not have read by `now_ms`, as a linger counts them
  // down: 0 once the linger is over, and always 0 for a pty that never
  // filled.
  size_t unconfirmed(int64_t now_ms) const;

  // The reader's measured pace in bytes a millisecond; 0 before two writes
  // filled the pty in part.
  double pace() const;
  bool ever_full() const { return ever_full_; }

 private:
  struct FullMoment {
    int64_t at_ms;
    uint64_t taken_before;  // bytes the pty had accepted by then
  };
  double level_at(int64_t now_ms) const;
  // A write filled the pty in part: the room its reader had freed.
  void note_room_freed(int64_t now_ms);

  size_t capacity_;
  uint64_t taken_ = 0;
  bool ever_full_ = false;
  int64_t last_write_ms_ = 0;
  double level_ = 0;  // at last_write_ms_
  // The writes that filled the pty in part, the last kPaceSpanMs of them
  // and the one before, one a millisecond.
  std::deque<FullMoment> full_;
};

}  // namespace host
