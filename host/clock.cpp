/*
 * Turns local time of day into BIOS ticks, caching the second's local time and the millisecond's
 * count.
 */
#include "host/clock.h"

namespace host {

uint32_t ticks_of_day(int64_t ms_since_midnight) {
  constexpr int64_t kMsPerDay = 86400000;
  if (ms_since_midnight < 0) ms_since_midnight = 0;
  ms_since_midnight %= kMsPerDay;
  // Multiplying before dividing keeps the fraction: noon, 43200000 ms, gives 786520, half of
  // 1573040.
  return static_cast<uint32_t>(ms_since_midnight * kTicksPerDay / kMsPerDay);
}

uint32_t Clock::ticks() {
  const int64_t ms = coarse_ms();
  if (ms == ticks_ms_) return ticks_;
  const int64_t second = ms / 1000;
  if (second != ticks_second_) {
    const LocalTime t = local_time(second);
    ticks_second_of_day_ = t.hour * 3600 + t.minute * 60 + t.second;
    ticks_second_ = second;
  }
  ticks_ms_ = ms;
  ticks_ = ticks_of_day(ticks_second_of_day_ * 1000 + ms % 1000);
  return ticks_;
}

}  // namespace host
