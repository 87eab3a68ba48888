/*
 * Keeps a test's dates, environment and child processes off the machine's own. Calendar
 * conversions run both ways through a fixed UTC offset, and a spawn is noted down and answered
 * with preset results. The FakeHost constructor installs its members as the services and keeps the
 * set it displaced for the destructor, so nested hosts must end in reverse order.
 */
#include "host/fake/fake_host.h"

#include <ctime>

namespace host::fake {
namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t days_from_civil(int64_t y, int m, int d) {
  // January and February count with the year before, which puts the leap day last: 2000-01-01
  // gives y 1999, doy 306, and 10957 days in the end.
  y -= m <= 2;
  // Division truncates towards zero, so negative years are shifted first to round down.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

LocalTime FakeClock::local_time(int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds + utc_offset_seconds);
  tm parts{};
  gmtime_r(&t, &parts);
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                   parts.tm_min,         parts.tm_sec,     parts.tm_wday};
}

int64_t FakeClock::make_calendar(const LocalTime& local) {
  const int64_t days = days_from_civil(local.year, local.month, local.day);
  return days * 86400 + local.hour * 3600 + local.minute * 60 + local.second - utc_offset_seconds;
}

const char* FakeProcess::get_env(const char* name) {
  const auto found = env.find(name);
  return found == env.end() ? nullptr : found->second.c_str();
}

std::vector<std::string> FakeProcess::environment() {
  std::vector<std::string> entries;
  for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
  return entries;
}

int FakeProcess::spawn(const SpawnRequest& request, int* exit_code) {
  spawned.push_back(request);
  *exit_code = spawn_exit_code;
  return spawn_result;
}

void FakeProcess::run_exit_list() {
  while (!exit_list.empty()) {
    void (*function)() = exit_list.back();
    // Popped before the call, so a function that throws or registers another leaves the list
    // right.
    exit_list.pop_back();
    function();
  }
}

FakeHost::FakeHost() {
  Services mine;
  mine.clock = &clock;
  mine.keyboard = &keyboard;
  mine.video = &video;
  mine.console = &console;
  mine.multitasker = &multitasker;
  mine.process = &process;
  mine.idle = &idle;
  previous_ = install(mine);
}

FakeHost::~FakeHost() { install(previous_); }

}  // namespace host::fake
