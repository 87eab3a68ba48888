// Idle: the one place where a door with nothing to do sleeps.
//
// Principles of operation. A door waits for something to happen: a caller
// byte, a sysop key, a signal, or a moment that falls due (the status
// line's clock, the inactivity warning and limit, the caller's minute, a
// page's next ring). Whoever knows of such a moment says so with due_at()
// before the wait; the kernel does at the end of every step. wait(kUntilDue)
// then sleeps until a descriptor is ready or the earliest moment given
// since the last wait, never more than kLongestSleepMs, so a door at a
// prompt wakes only when there is something to do (and at least once every
// kLongestSleepMs for what nothing reports; once every kWireLookMs while a
// serial device's carrier wire, which no descriptor tells of, is watched).
// wait(ms) sleeps at most `ms` milliseconds. A loop that polls something no
// descriptor tells of (the last bytes leaving the line) says when it wants
// to look again with due_at() and waits until due.
//
// What wakes the wait: the sysop's keys (the console's descriptor), the
// caller's line (input, and room for output the line still holds), a
// termination signal, and every descriptor added with add_source() (with
// the poll(2) events given). A source's owner looks at its descriptor when
// the wait returns; the wait only wakes for it. Before it sleeps it lets
// the console paint what is pending and the serial drivers hand on what
// they hold. A door waiting this way uses no measurable CPU.
//
// Times are host::clock() milliseconds. The fake host's idle advances the
// fake clock instead of sleeping, to the same moment a real wait would end.
#pragma once

#include <cstdint>

namespace host {

// The slice a loop gives away when it does not know better.
constexpr int kIdleSliceMs = 10;
// wait(kUntilDue): until an event or the next due moment.
constexpr int kUntilDue = -1;
// The longest a wait(kUntilDue) sleeps when nothing falls due sooner.
constexpr int kLongestSleepMs = 10000;
// The longest while a line's carrier is told only by looking at its wires.
constexpr int kWireLookMs = 1000;

class Idle {
 public:
  virtual ~Idle() = default;
  virtual void wait(int max_ms) = 0;
  // Descriptors to watch; `events` as poll(2) takes them.
  virtual void add_source(int fd, short events) = 0;
  virtual void remove_source(int fd) = 0;

  // Something falls due at `due_ms`: the next wait(kUntilDue) ends by then.
  void due_at(int64_t due_ms) {
    if (due_ms < next_due_ms_) next_due_ms_ = due_ms;
  }

 protected:
  // How long a wait(max_ms) that starts at `now_ms` may sleep, and the due
  // moments are forgotten: each wait is told afresh.
  int64_t sleep_ms(int max_ms, int64_t now_ms);

 private:
  int64_t next_due_ms_ = INT64_MAX;
};

}  // namespace host
