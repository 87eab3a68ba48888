#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/bus.h"
#include "host/console.h"
#include "host/fossil.h"
#include "host/host.h"
#include "host/posix/line_registry.h"
#include "host/process.h"
#include "host/posix/posix_services.h"

namespace host {

// Devices and drivers move line bytes before the sleep (so what they can
// take is taken and what they hold is handed on) and after it (what woke us
// is served at once). The lines themselves add what to wake for: input, and
// room for output they still hold, so queued output keeps moving while the
// door sleeps. Input that was seen and not read since is left out, so a
// driver whose buffer is full does not turn the wait into a spin.
void PosixIdle::wait(int max_ms) {
  process().check_signals();
  console().refresh();
  bus().service();
  fossil().service();

  std::vector<pollfd> watched = sources_;
  if (const int fd = console().input_fd(); fd >= 0) watched.push_back({fd, POLLIN, 0});
  if (const int fd = process().signal_fd(); fd >= 0) watched.push_back({fd, POLLIN, 0});
  prepare_lines_for_wait(&watched);
  if (max_ms < 0) max_ms = 0;
  const int ready = poll(watched.data(), watched.size(), max_ms);
  if (ready < 0 && errno != EINTR) {
    // poll itself failed (a closed descriptor among the sources): do not spin.
    usleep(static_cast<useconds_t>(max_ms) * 1000);
  }
  if (ready <= 0) {
    for (pollfd& entry : watched) entry.revents = 0;
  }
  finish_lines_wait(watched);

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
