#include "host/pty_unread.h"

#include <algorithm>
#include <cmath>

namespace host {

void PtyUnreadEstimate::wrote(int64_t now_ms, size_t offered, size_t taken) {
  // A clock set back starts the count-down again rather than stretching it.
  if (now_ms < last_write_ms_) last_write_ms_ = now_ms;
  level_ = level_at(now_ms) + static_cast<double>(taken);
  taken_ += taken;
  if (taken < offered) {
    ever_full_ = true;
    level_ = static_cast<double>(capacity_);
    if (taken > 0) note_room_freed(now_ms);
  }
  // The pty holds no more than it can, nor more of the door's bytes than
  // the door wrote.
  level_ = std::min({level_, static_cast<double>(capacity_), static_cast<double>(taken_)});
  last_write_ms_ = now_ms;
}

void PtyUnreadEstimate::note_room_freed(int64_t now_ms) {
  if (!full_.empty() && full_.back().at_ms == now_ms) {
    full_.back().taken_before = taken_;
  } else {
    full_.push_back({now_ms, taken_});
  }
  while (full_.size() >= 2 && full_[1].at_ms <= now_ms - kPaceSpanMs) full_.pop_front();
}

double PtyUnreadEstimate::pace() const {
  if (full_.size() < 2) return 0;
  const int64_t span = full_.back().at_ms - full_.front().at_ms;
  if (span <= 0) return 0;
  return static_cast<double>(full_.back().taken_before - full_.front().taken_before) / static_cast<double>(span);
}

// The level drains at the slowed pace: a reader a little slower than
// measured is still given its time.
double PtyUnreadEstimate::level_at(int64_t now_ms) const {
  const double drained = pace() * kPaceShare * static_cast<double>(std::max<int64_t>(0, now_ms - last_write_ms_));
  return std::max(0.0, level_ - drained);
}

size_t PtyUnreadEstimate::unconfirmed(int64_t now_ms) const {
  if (!ever_full_) return 0;
  const int64_t elapsed = std::max<int64_t>(0, now_ms - last_write_ms_);
  if (elapsed >= kLingerCapMs) return 0;
  const double drained = pace() * kPaceShare * static_cast<double>(std::max<int64_t>(0, elapsed - kLingerMarginMs));
  const double held = level_ - drained;
  return held > 0 ? static_cast<size_t>(std::ceil(held)) : 0;
}

}  // namespace host
