// Idle: the one place where a door with nothing to do sleeps.
//
// wait() returns when the sysop types, when a source added with add_source
// becomes ready (the caller's line), when a termination signal arrives, or
// after at most `max_ms` milliseconds. Before it sleeps it lets the console
// paint what is pending. A door waiting this way uses no measurable CPU.
// The fake host's idle advances the fake clock instead of sleeping.
#pragma once

#include <cstdint>

namespace host {

// The slice a busy-wait loop gives away on each pass.
constexpr int kIdleSliceMs = 10;

class Idle {
 public:
  virtual ~Idle() = default;
  virtual void wait(int max_ms) = 0;
  // Descriptors to watch; `events` as poll(2) takes them.
  virtual void add_source(int fd, short events) = 0;
  virtual void remove_source(int fd) = 0;
};

}  // namespace host
