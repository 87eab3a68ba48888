/*
 * Reads the system's wall clock in milliseconds since 1970 and converts between seconds since then
 * and local calendar fields.
 */
#include <ctime>

#include "host/posix/posix_services.h"

namespace host {

namespace {

int64_t milliseconds_of(clockid_t which) {
  timespec ts{};
  clock_gettime(which, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

int64_t PosixClock::now_ms() { return milliseconds_of(CLOCK_REALTIME); }

int64_t PosixClock::coarse_ms() { return milliseconds_of(CLOCK_REALTIME_COARSE); }

LocalTime PosixClock::local_time(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  tm parts{};
  localtime_r(&t, &parts);
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                   parts.tm_min,         parts.tm_sec,     parts.tm_wday};
}

int64_t PosixClock::make_calendar(const LocalTime& local) {
  tm parts{};
  // tm counts years from 1900 and months from 0, so March 1995 goes in as 95 and 2.
  parts.tm_year = local.year - 1900;
  parts.tm_mon = local.month - 1;
  parts.tm_mday = local.day;
  parts.tm_hour = local.hour;
  parts.tm_min = local.minute;
  parts.tm_sec = local.second;
  // Negative, so mktime works out from the zone's rules whether summer time applies; 0 would
  // declare standard time.
  parts.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&parts));
}

}  // namespace host
