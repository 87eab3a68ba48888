#include "host/posix/line_stream.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "host/caller_terminal.h"
#include "host/console.h"
#include "host/host.h"
#include "host/posix/console_terminals.h"
#include "host/posix/line_io.h"
#include "host/posix/line_registry.h"

namespace host {
namespace {

// A read that was all negotiation returns nothing; look again this often
// before leaving the rest for the next call.
constexpr int kNegotiationReads = 8;
// discard_input() stops here against a peer that floods.
constexpr size_t kDiscardLimit = 1 << 20;
// At close, and before a child is given the line, the queue gets this long
// to go out, and gives up sooner when the peer takes nothing for
// kCloseStallMs. The session end has waited for it before (its bound is the
// port layer's), so this is for what comes without one.
constexpr int kCloseDrainMs = 2000;
constexpr int kCloseStallMs = 500;
// A socket closed with the caller's bytes unread would be reset, and a reset
// throws away what the kernel has not delivered yet: the door shuts its
// sending side and reads (and drops) what comes until the peer ends too, for
// at most this long.
constexpr int kPeerEndMs = 2000;
// Reads go to the kernel in pieces of at most this, and writes in pieces
// of at most a batch and its tail (the paced line hands on a batch with
// the rest of the block that filled it), so that a batch is one write.
constexpr size_t kReadPiece = 64 * 1024;
constexpr size_t kWritePiece = 2 * kStreamBatch;

constexpr short kHangUpEvents = POLLHUP | POLLERR | POLLNVAL | POLLRDHUP;

bool is_socket(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

// The slave of a Unix 98 pty (/dev/pts/N: majors 136 to 143).
bool is_pty_slave(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) return false;
  const unsigned int device_major = major(status.st_rdev);
  return device_major >= 136 && device_major <= 143;
}

bool is_pipe(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
}

// Only pipes (and sockets, which are written with MSG_NOSIGNAL) raise
// SIGPIPE; terminals and files answer a gone reader with an error. When in
// doubt the signal is held.
bool may_raise_sigpipe(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return true;
  return !S_ISCHR(status.st_mode) && !S_ISREG(status.st_mode);
}

int64_t monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

StreamLine::StreamLine(std::string name, const LineDescriptors& descriptors, bool telnet)
    : name_(std::move(name)),
      read_fd_(descriptors.read_fd),
      write_fd_(descriptors.write_fd),
      descriptors_(descriptors),
      telnet_(telnet) {
  socket_ = is_socket(read_fd_);
  write_is_terminal_ = isatty(write_fd_) == 1;
  batch_ = write_is_terminal_ ? kTerminalBatch : kStreamBatch;
  kernel_queue_ = write_is_terminal_ && is_pty_slave(write_fd_) ? KernelQueue::kPtySlave
                  : write_is_terminal_                         ? KernelQueue::kTerminal
                  : is_socket(write_fd_) ? KernelQueue::kSocket
                  : is_pipe(write_fd_)   ? KernelQueue::kPipe
                                         : KernelQueue::kNone;
  write_may_raise_sigpipe_ = may_raise_sigpipe(write_fd_);
  register_line(this);
  if (telnet_) {
    caller_terminal().telnet = true;
    filter_.greet(&replies_);
    queue_replies();
    pump();
  }
}

StreamLine::~StreamLine() {
  unregister_line(this);
  if (closed_) return;
  drain_queue();
  write_raw_.restore();
  read_raw_.restore();
  if (!descriptors_.owned) return;
  // Nobody else holds the socket: closing it ends the call.
  if (socket_ && !hung_up_) end_socket_gracefully();
  ::close(read_fd_);
  if (write_fd_ != read_fd_) ::close(write_fd_);
}

bool StreamLine::enter_raw_mode(void (*extra)(termios&), std::string* error) {
  struct Side {
    int fd;
    RawMode* mode;
  };
  const Side sides[] = {{read_fd_, &read_raw_}, {write_fd_, &write_raw_}};
  for (const Side& side : sides) {
    if (!isatty(side.fd)) continue;
    if (side.mode == &write_raw_ && same_file(write_fd_, read_fd_)) continue;
    // Before the change: a console starting later would save our settings
    // as the sysop's.
    if (is_console_terminal(side.fd)) console().set_headless();
    if (!side.mode->enter(side.fd, extra)) {
      *error = "line \"" + name_ + "\": cannot set the terminal's modes";
      return false;
    }
  }
  return true;
}

size_t StreamLine::read(uint8_t* buffer, size_t size) {
  input_seen_unread_ = false;
  if (closed_ || size == 0) return 0;
  if (no_input_at_last_poll_) {
    // carrier() has just polled and found nothing to read: a read now
    // would only cost the kernel's time (an empty tty flushes its work
    // queue for it). A byte that came since waits for the next read.
    no_input_at_last_poll_ = false;
    return 0;
  }
  size_t data = 0;
  for (int pass = 0; pass < kNegotiationReads && data == 0; ++pass) {
    const size_t got = raw_read(buffer, std::min(size, kReadPiece));
    if (got == 0) break;
    if (!telnet_) return got;
    data = filter_.receive(buffer, got, buffer, &replies_);
    queue_replies();
    publish_telnet_reports();
  }
  pump();
  return data;
}

size_t StreamLine::write(const uint8_t* data, size_t size) {
  pump();
  if (size == 0) return 0;
  if (hung_up_) return size;  // like a modem without carrier: gone nowhere
  size_t taken = 0;
  // Straight to the kernel while it takes (no copy), then the queue.
  while (queued() == 0 && !telnet_ && taken < size) {
    const size_t sent = raw_write(data + taken, size - taken);
    if (sent == 0) break;
    taken += sent;
  }
  // What the queue cannot take is refused only while it stays full: a pump
  // that made room goes round again, since a writer told "no" with room to
  // spare would wait for a wake that never comes (an emptied queue asks
  // the idle wait for nothing).
  while (!hung_up_ && taken < size) {
    const size_t room = kOutputQueueLimit - std::min(queued(), kOutputQueueLimit);
    if (room == 0) break;
    const size_t to_queue = std::min(size - taken, room);
    if (telnet_) {
      filter_.escape(data + taken, to_queue, &queue_);
    } else {
      queue_.insert(queue_.end(), data + taken, data + taken + to_queue);
    }
    taken += to_queue;
    pump();
  }
  return hung_up_ ? size : taken;
}

size_t StreamLine::write_all(const uint8_t* data, size_t size) {
  const size_t taken = write(data, size);
  if (taken == size || hung_up_) return size;
  if (telnet_) {
    filter_.escape(data + taken, size - taken, &queue_);
  } else {
    queue_.insert(queue_.end(), data + taken, data + size);
  }
  return size;
}

size_t StreamLine::output_pending() {
  pump();
  if (hung_up_) return 0;
  size_t pending = queued();
  // The kernel is asked only while it may still hold something we wrote:
  // once it said empty, it stays so until the next write.
  if (!kernel_may_hold_output_) return pending;
  const size_t in_kernel = kernel_pending();
  if (in_kernel > 0) {
    pending += in_kernel;
  } else {
    kernel_may_hold_output_ = false;
  }
  return pending;
}

// A terminal's output queue (TIOCOUTQ: what a serial device has still to
// send; a pty's slave always says 0, as its bytes wait on the master's side,
// where only the master can see them), a socket's bytes not yet sent or not
// yet acknowledged (SIOCOUTQ; for a Unix-domain socket, not yet read), and
// what a pipe holds unread (FIONREAD, which either end may ask).
size_t StreamLine::kernel_pending() {
  int in_kernel = 0;
  switch (kernel_queue_) {
    case KernelQueue::kTerminal:
      if (ioctl(write_fd_, TIOCOUTQ, &in_kernel) != 0) return 0;
      break;
    case KernelQueue::kPtySlave:
      return 0;  // its master's, out of sight: output_unconfirmed()
    case KernelQueue::kSocket:
      if (ioctl(write_fd_, SIOCOUTQ, &in_kernel) != 0) return 0;
      break;
    case KernelQueue::kPipe:
      if (ioctl(write_fd_, FIONREAD, &in_kernel) != 0) return 0;
      break;
    case KernelQueue::kNone:
      return 0;
  }
  return in_kernel > 0 ? static_cast<size_t>(in_kernel) : 0;
}

size_t StreamLine::output_unconfirmed() {
  if (kernel_queue_ != KernelQueue::kPtySlave || hung_up_ || closed_) return 0;
  const size_t unread = unread_.unconfirmed(monotonic_ms());
  // A hang-up ends the wait at once: nobody is left to read.
  return unread != 0 && carrier() ? unread : 0;
}

void StreamLine::discard_output() {
  // The client must not be left halfway through an IAC sequence: the byte
  // it waits for would otherwise be taken from whatever comes next.
  const size_t keep = telnet_ ? sent_.unfinished(queue_.data() + queue_head_, queued()) : 0;
  const auto first = queue_.begin() + static_cast<std::ptrdiff_t>(queue_head_);
  std::vector<uint8_t> kept(first, first + static_cast<std::ptrdiff_t>(keep));
  queue_.swap(kept);
  queue_head_ = 0;
  // A terminal's queue is flushed; what a socket or pipe took cannot be
  // taken back, and a door that discards its output does not wait for it.
  if (write_is_terminal_ && !closed_) tcflush(write_fd_, TCOFLUSH);
  kernel_may_hold_output_ = false;
  unread_ = PtyUnreadEstimate();
}

void StreamLine::discard_input() {
  no_input_at_last_poll_ = false;
  if (closed_) return;
  if (isatty(read_fd_)) tcflush(read_fd_, TCIFLUSH);
  uint8_t scratch[4096];
  size_t dropped = 0;
  while (dropped < kDiscardLimit) {
    const size_t got = read(scratch, sizeof scratch);
    if (got == 0) break;
    dropped += got;
  }
}

bool StreamLine::carrier() {
  no_input_at_last_poll_ = false;
  if (hung_up_) return false;
  // Input is asked in the same poll, so that a read right after it can be
  // spared when there is none.
  pollfd checks[2] = {{read_fd_, static_cast<short>(POLLIN | (socket_ ? POLLRDHUP : 0)), 0}, {write_fd_, 0, 0}};
  const nfds_t count = write_fd_ != read_fd_ ? 2 : 1;
  const int ready = poll(checks, count, 0);
  if (ready > 0) {
    for (nfds_t i = 0; i < count; ++i) {
      if (checks[i].revents & kHangUpEvents) note_hang_up();
    }
  }
  no_input_at_last_poll_ = ready >= 0 && !hung_up_ && !closed_ && !(checks[0].revents & POLLIN);
  return !hung_up_;
}

void StreamLine::set_dtr(bool on) {
  if (!on) close_door_side();
}

int StreamLine::wait_fd() { return closed_ || hung_up_ ? -1 : read_fd_; }

int StreamLine::child_fd() { return closed_ ? -1 : descriptors_.child_fd; }

void StreamLine::lend_to_child() {
  if (child_fd() < 0) return;
  // The child writes straight to the descriptor: what the door wrote goes
  // first.
  drain_queue();
  read_raw_.lend();
  write_raw_.lend();
}

void StreamLine::take_back_from_child() {
  if (child_fd() < 0) return;
  read_raw_.take_back();
  write_raw_.take_back();
}

bool StreamLine::prepare_wait(std::vector<pollfd>* watched) {
  watch_read_ = watch_write_ = -1;
  no_input_at_last_poll_ = false;  // what the sleep brings is read at once
  const bool had_output = queued() > 0;
  pump();
  if (closed_ || hung_up_) return false;
  const bool drained = had_output && queued() == 0;
  const short input = input_seen_unread_ ? 0 : static_cast<short>(POLLIN | (socket_ ? POLLRDHUP : 0));
  const short output = queued() > 0 ? POLLOUT : 0;
  // A descriptor with no events is left out: poll() would still report its
  // hang-up at once, and the wait would spin.
  if (write_fd_ == read_fd_) {
    if (input | output) {
      watch_read_ = watch_write_ = static_cast<int>(watched->size());
      watched->push_back({read_fd_, static_cast<short>(input | output), 0});
    }
    return drained;
  }
  if (input) {
    watch_read_ = static_cast<int>(watched->size());
    watched->push_back({read_fd_, input, 0});
  }
  if (output) {
    watch_write_ = static_cast<int>(watched->size());
    watched->push_back({write_fd_, output, 0});
  }
  return drained;
}

void StreamLine::finish_wait(const std::vector<pollfd>& watched) {
  const auto revents = [&](int index) -> short {
    return index >= 0 && static_cast<size_t>(index) < watched.size() ? watched[index].revents : 0;
  };
  const short read_events = revents(watch_read_);
  const short write_events = watch_write_ == watch_read_ ? read_events : revents(watch_write_);
  watch_read_ = watch_write_ = -1;
  if (read_events & (POLLIN | kHangUpEvents)) input_seen_unread_ = true;
  if ((read_events | write_events) & kHangUpEvents) note_hang_up();
  if (write_events & POLLOUT) pump();
}

void StreamLine::note_hang_up() {
  hung_up_ = true;
  queue_.clear();
  queue_head_ = 0;
}

void StreamLine::close_door_side() {
  if (closed_) return;
  drain_queue();
  write_raw_.restore();
  read_raw_.restore();
  const int fds[] = {read_fd_, write_fd_};
  if (socket_) {
    // A copy the BBS holds must not keep the caller on: the socket itself
    // is shut down, after the caller had what was sent.
    if (!hung_up_) end_socket_gracefully();
    for (int fd : fds) shutdown(fd, SHUT_RDWR);
  }
  if (descriptors_.hang_up_to_null) {
    const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_fd >= 0) {
      // Standard error on the caller's terminal would keep the caller on.
      if (same_file(STDERR_FILENO, read_fd_) || same_file(STDERR_FILENO, write_fd_)) dup2(null_fd, STDERR_FILENO);
      for (int fd : fds) dup2(null_fd, fd);
      ::close(null_fd);
    }
  } else {
    ::close(read_fd_);
    if (write_fd_ != read_fd_) ::close(write_fd_);
  }
  closed_ = true;
  note_hang_up();
}

void StreamLine::end_socket_gracefully() {
  shutdown(write_fd_, SHUT_WR);
  const int64_t deadline = monotonic_ms() + kPeerEndMs;
  uint8_t scratch[4096];
  for (;;) {
    const ssize_t got = recv(read_fd_, scratch, sizeof scratch, MSG_DONTWAIT);
    if (got > 0) continue;
    if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return;  // the peer's end
    const int64_t left = deadline - monotonic_ms();
    if (left <= 0) return;
    pollfd end{read_fd_, POLLIN | POLLRDHUP, 0};
    poll(&end, 1, static_cast<int>(left));
  }
}

size_t StreamLine::raw_read(uint8_t* buffer, size_t size) {
  for (;;) {
    ssize_t got;
    if (socket_) {
      got = recv(read_fd_, buffer, size, MSG_DONTWAIT);
    } else {
      NonBlockingCall non_blocking(read_fd_, descriptors_.shared_flags);
      got = ::read(read_fd_, buffer, size);
    }
    if (got > 0) return static_cast<size_t>(got);
    if (got == 0) {
      note_hang_up();
      return 0;
    }
    if (errno == EINTR) continue;
    if (!transient_error(errno)) note_hang_up();
    return 0;
  }
}

size_t StreamLine::raw_write(const uint8_t* data, size_t size) {
  if (closed_ || hung_up_) return 0;
  size = std::min(size, kWritePiece);
  for (;;) {
    ssize_t sent;
    if (socket_) {
      sent = send(write_fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    } else if (write_may_raise_sigpipe_) {
      SigpipeHeld no_sigpipe;
      NonBlockingCall non_blocking(write_fd_, descriptors_.shared_flags);
      sent = ::write(write_fd_, data, size);
      if (sent < 0 && errno == EPIPE) no_sigpipe.raised();
    } else {
      NonBlockingCall non_blocking(write_fd_, descriptors_.shared_flags);
      sent = ::write(write_fd_, data, size);
    }
    if (sent > 0) kernel_may_hold_output_ = true;
    if (sent >= 0) {
      note_pty_write(size, static_cast<size_t>(sent));
      return static_cast<size_t>(sent);
    }
    if (errno == EINTR) continue;
    if (!transient_error(errno)) {
      note_hang_up();
    } else {
      note_pty_write(size, 0);
    }
    return 0;
  }
}

void StreamLine::note_pty_write(size_t offered, size_t taken) {
  if (kernel_queue_ == KernelQueue::kPtySlave) unread_.wrote(monotonic_ms(), offered, taken);
}

void StreamLine::queue_replies() {
  // A client that sends requests and reads nothing must not grow the queue
  // without end: past the limit its answers are dropped, as it is not
  // listening to them anyway.
  if (queued() + replies_.size() <= kOutputQueueLimit + kReplyQueueLimit) {
    queue_.insert(queue_.end(), replies_.begin(), replies_.end());
  }
  replies_.clear();
}

void StreamLine::publish_telnet_reports() {
  caller_terminal().telnet_settled = filter_.settled();
  if (filter_.reports() == reports_published_) return;
  reports_published_ = filter_.reports();
  CallerTerminal& terminal = caller_terminal();
  terminal.window_columns = filter_.window_columns();
  terminal.window_rows = filter_.window_rows();
  std::snprintf(terminal.terminal_type, sizeof terminal.terminal_type, "%s", filter_.terminal_type());
  ++terminal.telnet_reports;
}

void StreamLine::pump() {
  while (queued() > 0) {
    const uint8_t* front = queue_.data() + queue_head_;
    const size_t sent = raw_write(front, queued());
    if (sent == 0) break;
    if (telnet_) sent_.sent(front, sent);
    pop(sent);
  }
}

void StreamLine::pop(size_t count) {
  queue_head_ += count;
  if (queue_head_ >= queue_.size()) {
    queue_.clear();
    queue_head_ = 0;
  } else if (queue_head_ >= kOutputQueueLimit) {
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(queue_head_));
    queue_head_ = 0;
  }
}

void StreamLine::drain_queue() {
  const int64_t deadline = monotonic_ms() + kCloseDrainMs;
  pump();
  while (queued() > 0 && !hung_up_) {
    const int64_t left = deadline - monotonic_ms();
    if (left <= 0) break;
    pollfd room{write_fd_, POLLOUT, 0};
    if (poll(&room, 1, static_cast<int>(std::min<int64_t>(left, kCloseStallMs))) <= 0) break;
    const size_t before = queued();
    pump();
    if (queued() == before) break;
  }
}

}  // namespace host
