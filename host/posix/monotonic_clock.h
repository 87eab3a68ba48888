// The machine's monotonic clock, for the console's own pacing. Never
// host::clock(), which tests replace and which stands still in them.
#pragma once

#include <time.h>

#include <cstdint>

namespace host {

inline int64_t monotonic_us() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

inline int64_t monotonic_ms() { return monotonic_us() / 1000; }

// As of the system timer's last tick (steps of a few milliseconds), and
// several times cheaper: for what a busy door asks at every kernel step.
inline int64_t monotonic_coarse_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace host
