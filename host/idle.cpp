/*
 * Turns the noted due moment into a sleep length.
 */
#include "host/idle.h"

#include <algorithm>

namespace host {

int64_t Idle::sleep_ms(int max_ms, int64_t now_ms) {
  const int64_t due = next_due_ms_;
  next_due_ms_ = INT64_MAX;
  if (max_ms != kUntilDue) return std::max(max_ms, 0);
  if (due == INT64_MAX) return kLongestSleepMs;
  // Due at 1250 with now 1000 gives 250; an overdue moment gives 0.
  return std::clamp<int64_t>(due - now_ms, 0, kLongestSleepMs);
}

}  // namespace host
