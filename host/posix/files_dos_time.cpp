/*
 * Turns a host time into DOS date and time words: dos_stamp_of converts to local time and clamps
 * the year before pack shifts the fields together, since pack checks no range itself.
 */
#include "host/posix/files_dos_time.h"

namespace host::posix_files_detail {
namespace {

constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;  // 7 bits of years

constexpr DosStamp pack(int year, int month, int day, int hour, int minute, int second) {
  DosStamp s;
  // Year 2000, month 3, day 15 gives 20 << 9 | 3 << 5 | 15 = 0x286F.
  s.date = static_cast<uint16_t>(((year - kFirstYear) << 9) | (month << 5) | day);
  // 13:45:31 gives 13 << 11 | 45 << 5 | 15 = 0x6DAF; the odd second is lost.
  s.time = static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
  return s;
}

}  // namespace

DosStamp dos_stamp_of(time_t moment) {
  tm local{};
  if (!localtime_r(&moment, &local)) return pack(kFirstYear, 1, 1, 0, 0, 0);
  const int year = local.tm_year + 1900;
  if (year < kFirstYear) return pack(kFirstYear, 1, 1, 0, 0, 0);
  if (year > kLastYear) return pack(kLastYear, 12, 31, 23, 59, 58);
  // A leap second (tm_sec 60) still fits: 60 / 2 = 30 < 32.
  return pack(year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace host::posix_files_detail
