#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "host/host.h"
#include "host/posix/posix_services.h"

namespace host {

void PosixIdle::wait(int max_ms) {
  process().check_signals();
  console().refresh();

  std::vector<pollfd> watched = sources_;
  if (const int fd = console().input_fd(); fd >= 0) watched.push_back({fd, POLLIN, 0});
  if (const int fd = process().signal_fd(); fd >= 0) watched.push_back({fd, POLLIN, 0});
  if (max_ms < 0) max_ms = 0;
  const int ready = poll(watched.data(), watched.size(), max_ms);
  if (ready < 0 && errno != EINTR) {
    // poll itself failed (a closed descriptor among the sources): do not spin.
    usleep(static_cast<useconds_t>(max_ms) * 1000);
  }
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
