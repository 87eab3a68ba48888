// DOS packed date and time to calendar seconds, through the clock service's
// local-time conversion (so a test's fake clock and zone apply).
#include "door/plat/plat.h"
#include "host/clock.h"
#include "host/host.h"

uint32_t kx_dos_time_to_calendar(uint16_t date, uint16_t time) {
  host::LocalTime local;
  local.second = (time & 0x1F) * 2;
  local.minute = (time >> 5) & 0x3F;
  local.hour = (time >> 11) & 0x1F;
  local.day = date & 0x1F;
  local.month = (date >> 5) & 0x0F;
  local.year = 1980 + ((date >> 9) & 0x7F);
  const int64_t seconds = host::clock().make_calendar(local);
  // 32 bits of seconds end in 2106, before the last packed year (2107); a
  // conversion failure (-1) reads as the epoch. Clamping keeps the order of
  // times, which the newer-file choice depends on, where wrapping would not.
  if (seconds < 0) return 0;
  if (seconds > int64_t{0xFFFFFFFF}) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(seconds);
}
