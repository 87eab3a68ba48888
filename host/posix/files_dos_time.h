// DOS packed date and time of a host file time.
//
// File stamps are the host's local time through localtime_r, not the clock
// service: the fake host replaces the clock but keeps the real files, and a
// file's stamp must be the same moment that the file system holds, whatever
// clock a test installed. Packed DOS time counts seconds in units of two and
// years from 1980; moments outside 1980-01-01 to 2107-12-31 are clamped to
// the nearest end of that range.
#pragma once

#include <cstdint>
#include <ctime>

namespace host::posix_files_detail {

struct DosStamp {
  uint16_t date = 0;  // bits 0-4 day, 5-8 month, 9-15 year - 1980
  uint16_t time = 0;  // bits 0-4 seconds / 2, 5-10 minutes, 11-15 hours
};

DosStamp dos_stamp_of(time_t moment);

}  // namespace host::posix_files_detail
