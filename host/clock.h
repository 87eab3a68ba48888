// Clock: DOS date and time, and the BIOS clock-tick count.
//
// Calendar time is seconds since 1970-01-01 UTC, as the C run time's time()
// gives it. Local time is what the sysop's wall clock shows. The tick count
// is the BIOS count at 0040:006C: about 18.2 ticks a second since local
// midnight, 0 to 0x1800AF, wrapping to 0 at midnight (0x1800B0 ticks a day).
#pragma once

#include <cstdint>

namespace host {

constexpr uint32_t kTicksPerDay = 0x1800B0;

// A local broken-down time, as struct tm but with a 4-digit year, month 1-12
// and day of the week 0 = Sunday.
struct LocalTime {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Calendar time in milliseconds.
  virtual int64_t now_ms() = 0;
  // The same as of the system timer's last tick: it moves in steps of 1 to
  // 10 ms and is several times cheaper to read. For what is read at every
  // kernel step or port call and only asks whether time has moved on.
  virtual int64_t coarse_ms() { return now_ms(); }
  // Local broken-down time of a calendar second.
  virtual LocalTime local_time(int64_t seconds) = 0;
  // Calendar second of a local broken-down time (weekday ignored), as
  // mktime() with the daylight-saving flag left to the run time.
  virtual int64_t make_calendar(const LocalTime& local) = 0;

  int64_t seconds() { return coarse_ms() / 1000; }
  LocalTime local_now() { return local_time(seconds()); }
  // The BIOS tick count, from the local time of day. The kernel reads it on
  // every step, up to millions of times a second while a file is shown, so
  // the local time of day is worked out once per calendar second and the
  // count once per coarse millisecond.
  uint32_t ticks();

 private:
  static constexpr int64_t kNone = INT64_MIN;
  int64_t ticks_second_ = kNone;     // the calendar second of the cache
  int64_t ticks_second_of_day_ = 0;  // its local time of day, in seconds
  int64_t ticks_ms_ = kNone;         // the calendar millisecond of the count
  uint32_t ticks_ = 0;
};

// Ticks since midnight of a time of day given in milliseconds.
uint32_t ticks_of_day(int64_t ms_since_midnight);

}  // namespace host
