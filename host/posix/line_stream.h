// Stream lines: the body every kind of line shares, over one descriptor or
// a pair (stdio reads 0 and writes 1).
//
// Principles of operation.
//   - Nothing blocks. Reads take what the kernel has; write() queues what
//     fits under kOutputQueueLimit and returns the count taken, so a caller
//     who stopped reading costs a full queue, never a stuck door, and no
//     byte that write() took is lost while the peer is there. The queue is
//     moved on at every call and by the idle wait (prepare_wait and
//     finish_wait, through line_registry.h), which also wakes for it.
//   - Descriptors the line opened itself are non-blocking for good.
//     Inherited ones (stdio, fd:N) share their file flags with the BBS and
//     with child programs, so O_NONBLOCK is set only around each call.
//   - No SIGPIPE, ever: sockets are written with MSG_NOSIGNAL; pipes (and
//     anything else that is not a terminal, device or file) with SIGPIPE
//     blocked for the call and a signal it raised taken back.
//   - The kernel is asked as little as it can be: carrier() asks for input
//     in the same poll, and a read() right after a poll that found none
//     returns 0 without a call; output_pending() asks the terminal's queue
//     (TIOCOUTQ) only when something was written since it last said empty.
//   - Carrier is "the peer is still there". It goes at the first sign of a
//     hang-up: end of file, POLLHUP, POLLRDHUP, POLLERR, or an error such as
//     ECONNRESET, EPIPE or EIO. Like a modem without carrier, the line then
//     takes and drops what is written.
//   - output_pending() counts what the kernel still holds where it tells: a
//     terminal's output queue, a socket's unsent and unacknowledged bytes,
//     a pipe's unread ones. A pty's slave cannot see what its master has not
//     read (its queue says 0 once the pty has taken the bytes, and the
//     master can still read them after the door is gone): there, every
//     write tells PtyUnreadEstimate whether the pty took it all, and
//     output_unconfirmed() says what the reader may not have read yet.
//   - Lowering DTR hangs up by closing the door's side, once the queue has
//     gone (for at most kCloseDrainMs): sockets are shut down (a copy the
//     BBS holds does not keep the caller on), stdio gets /dev/null in place
//     of the caller's terminal so the numbers stay taken.
//   - A socket is never closed with the caller's bytes unread, which would
//     reset the connection and lose what the kernel had not delivered: the
//     door shuts its sending side, so the caller gets everything and then
//     the end, and reads what still comes until the caller ends too (or
//     kPeerEndMs). So at hang-up, and when the line closes a socket it owns
//     (connect:, unix:, listen:). An inherited one the door ends without
//     hang-up is only closed: the BBS may still use its copy.
//   - Telnet lines run the received bytes through TelnetFilter in place, and
//     put replies and escaped output in the same queue, so nothing the
//     protocol needs can be refused; replies stop at kReplyQueueLimit past
//     the queue's own limit, so a client that floods requests and reads
//     nothing cannot grow it. Discarding output keeps the end of a sequence
//     the client has begun. What the client tells of its window and type
//     goes to caller_terminal().
//   - A terminal descriptor is put into raw mode (line_raw_mode.h); the
//     console goes headless first when the terminal is the console's own.
//   - Output is best gathered in big batches (batch_size()), except for a
//     terminal (a serial device or a pty), whose driver takes a few
//     kilobytes at a time.
// Kinds add what they have on top: modem wires (line_serial.cpp), a pty's
// other end (line_pty.h).
#pragma once

#include <poll.h>
#include <termios.h>

#include <string>
#include <vector>

#include "host/line.h"
#include "host/posix/line_raw_mode.h"
#include "host/pty_unread.h"
#include "host/telnet.h"

namespace host {

// How much write() queues beyond what the kernel took.
constexpr size_t kOutputQueueLimit = 16 * 1024;
// How far telnet's answers may take the queue beyond that.
constexpr size_t kReplyQueueLimit = 4 * 1024;

struct LineDescriptors {
  int read_fd = -1;
  int write_fd = -1;  // the same as read_fd for all but stdio
  bool owned = false;  // the line opened them and closes them at the end
  bool shared_flags = false;  // inherited: O_NONBLOCK only around each call
  // Hang-up puts /dev/null in place of the descriptors (and of standard
  // error when it is the same file) instead of closing them.
  bool hang_up_to_null = false;
  int child_fd = -1;  // what child_fd() reports while the line is up
};

class StreamLine : public Line {
 public:
  StreamLine(std::string name, const LineDescriptors& descriptors, bool telnet);
  ~StreamLine() override;
  StreamLine(const StreamLine&) = delete;
  StreamLine& operator=(const StreamLine&) = delete;

  size_t read(uint8_t* buffer, size_t size) override;
  // A write of 0 bytes only moves the queue on.
  size_t write(const uint8_t* data, size_t size) override;
  // Queues past kOutputQueueLimit if it must.
  size_t write_all(const uint8_t* data, size_t size) override;
  size_t output_pending() override;
  size_t output_unconfirmed() override;
  void discard_output() override;
  void discard_input() override;
  bool carrier() override;
  void set_dtr(bool on) override;
  void set_rts(bool) override {}
  bool cts() override { return true; }
  void set_rate(uint32_t) override {}
  int wait_fd() override;
  int child_fd() override;
  void lend_to_child() override;
  void take_back_from_child() override;
  const std::string& name() const override { return name_; }
  size_t batch_size() const override { return batch_; }

  // Raw mode on each descriptor that is a terminal, with `extra` (may be
  // null) for the kind's own settings. False with a message naming the line.
  bool enter_raw_mode(void (*extra)(termios&), std::string* error);

  // For the idle wait: before it sleeps, move the queue and add what to
  // wake for; after, take note of what woke.
  // Moves the queue on and adds what to wake for; true when the queue had
  // bytes and is now empty (the drivers may have more for it).
  bool prepare_wait(std::vector<pollfd>* watched);
  void finish_wait(const std::vector<pollfd>& watched);

  // Whether the line's carrier shows only when its wires are looked at (a
  // serial device's DCD), not as a hang-up on its descriptor.
  virtual bool carrier_needs_looking() const { return false; }

  // Whether `test` holds for one of the line's descriptors (a hung-up
  // line's too: its terminal is still the caller's).
  bool uses_descriptor(bool (*test)(int fd)) const { return test(read_fd_) || test(write_fd_); }

 protected:
  int read_fd() const { return read_fd_; }
  int write_fd() const { return write_fd_; }
  bool hung_up() const { return hung_up_; }
  void note_hang_up();
  // Shuts and closes (or nulls) the door's descriptors; carrier is gone.
  void close_door_side();

 private:
  // What the kernel still holds of what was written, where it tells.
  size_t kernel_pending();
  // Shuts the sending side and waits (bounded) for the peer's end.
  void end_socket_gracefully();
  size_t raw_read(uint8_t* buffer, size_t size);
  size_t raw_write(const uint8_t* data, size_t size);
  // What a write told of a pty's fill: `taken` of `offered` bytes.
  void note_pty_write(size_t offered, size_t taken);
  void pump();
  void drain_queue();
  // Telnet: the filter's answers into the queue (bounded), its reports to
  // caller_terminal().
  void queue_replies();
  void publish_telnet_reports();
  size_t queued() const { return queue_.size() - queue_head_; }
  void pop(size_t count);

  std::string name_;
  int read_fd_;
  int write_fd_;
  LineDescriptors descriptors_;
  bool socket_ = false;
  bool write_is_terminal_ = false;
  size_t batch_ = kStreamBatch;
  enum class KernelQueue : uint8_t { kNone, kTerminal, kPtySlave, kSocket, kPipe };
  KernelQueue kernel_queue_ = KernelQueue::kNone;
  // A pty's slave: what its reader has not read, as the writes tell.
  PtyUnreadEstimate unread_;
  bool write_may_raise_sigpipe_ = true;
  // Written since the terminal's output queue was last seen empty.
  bool kernel_may_hold_output_ = false;
  // carrier()'s poll found no input: the next read() need not ask.
  bool no_input_at_last_poll_ = false;
  bool hung_up_ = false;
  bool closed_ = false;
  RawMode read_raw_;
  RawMode write_raw_;

  std::vector<uint8_t> queue_;
  size_t queue_head_ = 0;

  bool telnet_;
  TelnetFilter filter_;
  TelnetOutputTracker sent_;
  std::vector<uint8_t> replies_;
  uint32_t reports_published_ = 0;

  // Idle-wait bookkeeping: where our entries went, and input that was seen
  // but not read since (watching it again would only spin).
  int watch_read_ = -1;
  int watch_write_ = -1;
  bool input_seen_unread_ = false;
};

}  // namespace host
