#include "host/clock.h"

namespace host {

uint32_t ticks_of_day(int64_t ms_since_midnight) {
  constexpr int64_t kMsPerDay = 86400000;
  if (ms_since_midnight < 0) ms_since_midnight = 0;
  ms_since_midnight %= kMsPerDay;
  return static_cast<uint32_t>(ms_since_midnight * kTicksPerDay / kMsPerDay);
}

uint32_t Clock::ticks() {
  const int64_t ms = now_ms();
  const LocalTime t = local_time(ms / 1000);
  const int64_t of_day = (t.hour * 3600 + t.minute * 60 + t.second) * int64_t{1000} + ms % 1000;
  return ticks_of_day(of_day);
}

}  // namespace host
