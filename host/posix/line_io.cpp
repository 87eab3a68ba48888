/*
 * Helpers for calls on descriptors that may be shared with other programs. The two classes work by
 * scope: the constructor changes the flags or the signal mask, the destructor puts them back, and
 * errno survives so that the caller can still judge the call made in between.
 */
#include "host/posix/line_io.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>

namespace host {
namespace {

sigset_t only_sigpipe() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

}  // namespace

NonBlockingCall::NonBlockingCall(int fd, bool needed) : fd_(fd) {
  if (!needed) return;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK)) return;
  // Remembered only when the change took effect, so the destructor leaves a descriptor alone that
  // was non-blocking before.
  if (fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0) restore_flags_ = flags;
}

NonBlockingCall::~NonBlockingCall() {
  if (restore_flags_ < 0) return;
  const int saved_errno = errno;  // callers read errno after the call
  fcntl(fd_, F_SETFL, restore_flags_);
  errno = saved_errno;
}

SigpipeHeld::SigpipeHeld() {
  const sigset_t set = only_sigpipe();
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  // A SIGPIPE pending from before belongs to someone else and must stay pending.
  already_pending_ = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

SigpipeHeld::~SigpipeHeld() {
  const int saved_errno = errno;
  if (raised_ && !already_pending_) {
    const sigset_t set = only_sigpipe();
    const timespec no_wait{};
    // The zero timeout only polls. The signal has to be taken while still blocked, or restoring
    // the mask would deliver it.
    while (sigtimedwait(&set, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  errno = saved_errno;
}

bool transient_error(int error_number) {
  static constexpr int kTransient[] = {EAGAIN, EWOULDBLOCK, EINTR, ENOBUFS, ENOMEM};
  for (int value : kTransient) {
    if (value == error_number) return true;
  }
  return false;
}

bool same_file(int a, int b) {
  struct stat first {};
  struct stat second {};
  if (fstat(a, &first) != 0 || fstat(b, &second) != 0) return false;
  // One terminal can be reached through different device nodes, so the device number is compared
  // instead of the inode.
  if (S_ISCHR(first.st_mode) && S_ISCHR(second.st_mode)) return first.st_rdev == second.st_rdev;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool descriptor_open(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) >= 0; }

}  // namespace host
