// Line I/O helpers: the small POSIX pieces the kinds of line share.
//
// Offers:
//   NonBlockingCall   O_NONBLOCK for the length of one call on a descriptor
//                     whose flags belong to others too (stdio, fd:N)
//   SigpipeHeld       SIGPIPE blocked around one write, and a SIGPIPE that
//                     the write raised taken back, so a closed pipe is an
//                     EPIPE and not the end of the door
//   transient_error() errno values that mean "try later", not "hung up"
//   same_file()       two descriptors on the same terminal or file
//   descriptor_open() whether a descriptor number is in use
#pragma once

#include <signal.h>

namespace host {

class NonBlockingCall {
 public:
  NonBlockingCall(int fd, bool needed);
  ~NonBlockingCall();
  NonBlockingCall(const NonBlockingCall&) = delete;
  NonBlockingCall& operator=(const NonBlockingCall&) = delete;

 private:
  int fd_;
  int restore_flags_ = -1;  // -1: nothing to put back
};

class SigpipeHeld {
 public:
  SigpipeHeld();
  ~SigpipeHeld();
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;
  // The write failed with EPIPE: the signal it raised is ours to take.
  void raised() { raised_ = true; }

 private:
  sigset_t previous_{};
  bool already_pending_ = false;
  bool raised_ = false;
};

bool transient_error(int error_number);
bool same_file(int a, int b);
bool descriptor_open(int fd);

}  // namespace host
