// Socket lines: the door reaches the caller over a socket it makes itself.
//
//   connect:HOST:PORT  connects to a relay the BBS opened (each address the
//                      name resolves to in turn); TCP_NODELAY, since a
//                      caller's keys and our batches are small.
//   unix:PATH          the same over a Unix-domain stream socket.
//   listen:ADDR:PORT   binds, waits for ONE caller, closes the listening
//                      socket and speaks telnet. It prints nothing (standard
//                      output may be the console). The wait runs in the idle
//                      wait, so the console stays alive and termination
//                      signals end it; Esc or Ctrl-C on the console gives up,
//                      and so does the door when no caller came within the
//                      line's wait (",wait=SECONDS", 5 minutes unless it
//                      says): a start-up error, never a door that waits on.
// Connecting waits at most kConnectTimeoutMs, also in the idle wait.
// All these sockets are non-blocking and close-on-exec; hang-up shuts the
// socket down and closes it.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/host.h"
#include "host/idle.h"
#include "host/keyboard.h"
#include "host/process.h"
#include "host/posix/line_kinds.h"
#include "host/posix/line_stream.h"

namespace host {
namespace {

constexpr int kConnectTimeoutMs = 10000;
constexpr int kWaitSliceMs = 250;
// The console keys that stop the wait for a caller.
constexpr uint16_t kGiveUpKeys[] = {0x011B /* Esc */, 0x2E03 /* Ctrl-C */};

int64_t monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Closes the descriptor unless released.
class SocketHolder {
 public:
  explicit SocketHolder(int fd) : fd_(fd) {}
  ~SocketHolder() {
    if (fd_ >= 0) ::close(fd_);
  }
  SocketHolder(const SocketHolder&) = delete;
  SocketHolder& operator=(const SocketHolder&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// Waits in the idle wait until `fd` shows `events` or the time is up.
bool wait_for(int fd, short events, int64_t deadline_ms) {
  Idle& waiter = idle();
  waiter.add_source(fd, events);
  bool ready = false;
  while (!ready) {
    const int64_t left = deadline_ms - monotonic_ms();
    if (left <= 0) break;
    waiter.wait(static_cast<int>(left < kWaitSliceMs ? left : kWaitSliceMs));
    pollfd check{fd, events, 0};
    ready = poll(&check, 1, 0) > 0;
  }
  waiter.remove_source(fd);
  return ready;
}

// connect() on a non-blocking socket, finished within the deadline. errno
// tells why it failed.
bool connect_within(int fd, const sockaddr* address, socklen_t length, int64_t deadline_ms) {
  if (connect(fd, address, length) == 0) return true;
  if (errno != EINPROGRESS && errno != EAGAIN && errno != EINTR) return false;
  if (!wait_for(fd, POLLOUT, deadline_ms)) {
    errno = ETIMEDOUT;
    return false;
  }
  int failure = 0;
  socklen_t size = sizeof failure;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &size) != 0) return false;
  errno = failure;
  return failure == 0;
}

std::unique_ptr<Line> socket_line(const std::string& name, int fd, bool telnet) {
  LineDescriptors descriptors;
  descriptors.read_fd = descriptors.write_fd = fd;
  descriptors.owned = true;
  return std::make_unique<StreamLine>(name, descriptors, telnet);
}

void no_delay(int fd) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

struct AddressList {
  addrinfo* first = nullptr;
  ~AddressList() {
    if (first) freeaddrinfo(first);
  }
};

bool resolve(const std::string& name, const LineDescription& description, bool passive, AddressList* list,
             std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | (passive ? AI_PASSIVE : 0);
  const std::string port = std::to_string(description.port);
  const int status = getaddrinfo(description.host.c_str(), port.c_str(), &hints, &list->first);
  if (status != 0) {
    *error = line_error(name, std::string("cannot resolve the host (") + gai_strerror(status) + ")");
    return false;
  }
  return true;
}

bool sysop_gave_up() {
  uint16_t key = 0;
  Keyboard& keys = keyboard();
  while (keys.key_waiting(&key)) {
    keys.read_key();  // nobody is there yet to type to
    for (uint16_t give_up : kGiveUpKeys) {
      if (key == give_up) return true;
    }
  }
  return false;
}

}  // namespace

std::unique_ptr<Line> open_connect_line(const std::string& name, const LineDescription& description,
                                        std::string* error) {
  AddressList addresses;
  if (!resolve(name, description, /*passive=*/false, &addresses, error)) return nullptr;
  const int64_t deadline = monotonic_ms() + kConnectTimeoutMs;
  int last_errno = ECONNREFUSED;
  for (const addrinfo* address = addresses.first; address; address = address->ai_next) {
    SocketHolder fd(socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                           address->ai_protocol));
    if (fd.get() < 0) {
      last_errno = errno;
      continue;
    }
    if (!connect_within(fd.get(), address->ai_addr, address->ai_addrlen, deadline)) {
      last_errno = errno;
      continue;
    }
    no_delay(fd.get());
    return socket_line(name, fd.release(), description.telnet);
  }
  errno = last_errno;
  *error = line_system_error(name, "cannot connect");
  return nullptr;
}

std::unique_ptr<Line> open_unix_line(const std::string& name, const LineDescription& description,
                                     std::string* error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (description.path.size() >= sizeof address.sun_path) {
    *error = line_error(name, "the socket path is too long");
    return nullptr;
  }
  std::memcpy(address.sun_path, description.path.c_str(), description.path.size() + 1);
  SocketHolder fd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (fd.get() < 0 ||
      !connect_within(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address,
                      monotonic_ms() + kConnectTimeoutMs)) {
    *error = line_system_error(name, "cannot connect");
    return nullptr;
  }
  return socket_line(name, fd.release(), description.telnet);
}

std::unique_ptr<Line> open_listen_line(const std::string& name, const LineDescription& description,
                                       std::string* error) {
  AddressList addresses;
  if (!resolve(name, description, /*passive=*/true, &addresses, error)) return nullptr;
  int listening = -1;
  int last_errno = EADDRNOTAVAIL;
  for (const addrinfo* address = addresses.first; address && listening < 0; address = address->ai_next) {
    SocketHolder candidate(socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                  address->ai_protocol));
    if (candidate.get() < 0) {
      last_errno = errno;
      continue;
    }
    const int on = 1;
    setsockopt(candidate.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(candidate.get(), address->ai_addr, address->ai_addrlen) != 0 || listen(candidate.get(), 1) != 0) {
      last_errno = errno;
      continue;
    }
    listening = candidate.release();
  }
  SocketHolder listener(listening);
  if (listening < 0) {
    errno = last_errno;
    *error = line_system_error(name, "cannot listen on the address");
    return nullptr;
  }
  process().watch_signals();  // Ctrl-C or kill ends the wait through the exit list
  Idle& waiter = idle();
  waiter.add_source(listener.get(), POLLIN);
  const int64_t give_up_ms = monotonic_ms() + int64_t{description.caller_wait_seconds} * 1000;
  int caller = -1;
  for (;;) {
    caller = accept4(listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (caller >= 0) break;
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED) {
      *error = line_system_error(name, "cannot take the caller");
      break;
    }
    if (sysop_gave_up()) {
      *error = line_error(name, "the sysop stopped waiting for a caller");
      break;
    }
    const int64_t left_ms = give_up_ms - monotonic_ms();
    if (left_ms <= 0) {
      *error = line_error(name, "no caller came within " + std::to_string(description.caller_wait_seconds) +
                                    " seconds (the line's \",wait=SECONDS\" sets how long)");
      break;
    }
    waiter.wait(static_cast<int>(left_ms < kWaitSliceMs ? left_ms : kWaitSliceMs));
  }
  waiter.remove_source(listener.get());
  ::close(listener.release());  // one caller: nobody else gets in
  if (caller < 0) return nullptr;
  no_delay(caller);
  return socket_line(name, caller, /*telnet=*/true);
}

}  // namespace host
