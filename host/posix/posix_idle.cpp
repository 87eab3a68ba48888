#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/bus.h"
#include "host/clock.h"
#include "host/console.h"
#include "host/fossil.h"
#include "host/host.h"
#include "host/posix/line_registry.h"
#include "host/process.h"
#include "host/serial_ports.h"
#include "host/posix/posix_services.h"

namespace host {
namespace {

// Rounds of handing on before a sleep; each is cheap once nothing moves.
constexpr int kHandOnPasses = 8;

}  // namespace

// Before the sleep the drivers only hand on what they hold for the line
// (the FOSSIL service's queued output, the bytes the UART models sent, and
// what the paced lines gathered); after it the paced lines look afresh and
// devices and drivers serve what woke us at once. No driver takes
// input before the sleep: the door has just looked at its port, and a byte
// taken now would wait unseen in a driver's buffer, or the door's receive
// ring, for the whole sleep. Left in the line, it wakes the wait instead.
// The lines themselves add what to wake for: input, and room for output
// they still hold, so queued output keeps moving while the door sleeps. Input that was seen and not read since is left out, so a driver
// whose buffer is full does not turn the wait into a spin.
void PosixIdle::wait(int max_ms) {
  process().check_signals();
  console().refresh();

  // A line whose queue the caller emptied while it was prepared may take
  // more of what the drivers hold: they hand on again before the sleep, so
  // that the door never sleeps with output it could send.
  // When output moved meanwhile the wait only looks for events: what went
  // made room in the drivers, and a line whose queue emptied has room for
  // a writer it refused but no longer asks for POLLOUT, so no wake would
  // come for either.
  const uint64_t sent_before = serial_ports().bytes_sent();
  bool drained = false;
  std::vector<pollfd> watched;
  for (int pass = 0; pass < kHandOnPasses; ++pass) {
    fossil().service();
    bus().flush_output();
    watched = sources_;
    if (const int fd = console().input_fd(); fd >= 0) watched.push_back({fd, POLLIN, 0});
    if (const int fd = process().signal_fd(); fd >= 0) watched.push_back({fd, POLLIN, 0});
    const bool drained_now = prepare_lines_for_wait(&watched);
    drained |= drained_now;
    if (!drained_now) break;
  }
  int timeout_ms = static_cast<int>(sleep_ms(max_ms, clock().now_ms()));
  if (timeout_ms > kWireLookMs && any_line_needs_looking()) timeout_ms = kWireLookMs;
  if (drained || serial_ports().bytes_sent() != sent_before) timeout_ms = 0;
  const int ready = poll(watched.data(), watched.size(), timeout_ms);
  if (ready < 0 && errno != EINTR) {
    // poll itself failed (a closed descriptor among the sources): do not spin.
    usleep(static_cast<useconds_t>(timeout_ms) * 1000);
  }
  if (ready <= 0) {
    for (pollfd& entry : watched) entry.revents = 0;
  }
  finish_lines_wait(watched);

  serial_ports().look_afresh();
  bus().service();
  fossil().service();
  process().check_signals();
}

void PosixIdle::add_source(int fd, short events) {
  remove_source(fd);
  sources_.push_back({fd, events, 0});
}

void PosixIdle::remove_source(int fd) {
  sources_.erase(std::remove_if(sources_.begin(), sources_.end(),
                                [fd](const pollfd& p) { return p.fd == fd; }),
                 sources_.end());
}

}  // namespace host
