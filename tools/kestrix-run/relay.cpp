/*
 * Carries one call between the door's line and the user's terminal or script until the door has
 * ended and its last output is in. A single poll loop does the work: bytes from the door are
 * stripped of telnet, translated and shown, and typed bytes go the other way through queues.
 * Signals come into the same loop as bytes in a pipe, so the call's state is changed only from the
 * loop and needs no locks. install_signal_pipe must be called before the door is started and
 * before relay_call, which otherwise would not hear of the door's end.
 */
#include "tools/kestrix-run/relay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <vector>

#include "host/output_translator.h"
#include "host/utf8_input.h"
#include "tools/kestrix-run/telnet_caller.h"
#include "tools/kestrix-run/terminal_mode.h"

namespace kestrix_run {
namespace {

constexpr char kHangUpKey = 0x1D;  // Ctrl-]
// Typed bytes the door has not taken yet; standard input waits past this.
constexpr size_t kTypedQueueLimit = 64 * 1024;

// Read end, then write end; -1 means that install_signal_pipe has not run yet.
int signal_pipe[2] = {-1, -1};

// Only write is called, because few functions are allowed inside a signal handler. errno is put
// back so that the interrupted code still sees its own error.
void on_signal(int signo) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signo);
  [[maybe_unused]] const ssize_t n = write(signal_pipe[1], &byte, 1);
  errno = saved;
}

// The steady clock does not jump when the system time is set, so deadlines kept as sums of this
// value stay right.
double now_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void write_out(int fd, const std::string& bytes, bool* broken) {
  for (size_t at = 0; !*broken && at < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n > 0) {
      at += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      // Standard output may be non-blocking; waiting up to 100 ms for room avoids a busy loop.
      // Other errors set the flag for good, after which output is dropped while the door goes on
      // being read.
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      *broken = true;
    }
  }
}

class Call {
 public:
  Call(CallerLine& line, const DoorProcess& door, const RelaySettings& settings)
      : line_(line), door_(door), settings_(settings),
        telnet_("ansi-bbs", settings.columns, settings.rows), notes_fd_(door.notes_fd) {
    if (settings.convert) translator_.set_charset(host::CallerCharset::kUtf8);
    read_input_ = settings.read_input;
    if (settings.timeout_seconds > 0) timeout_at_ = now_seconds() + settings.timeout_seconds;
    if (line_.caller_fd >= 0) fcntl(line_.caller_fd, F_SETFL, fcntl(line_.caller_fd, F_GETFL) | O_NONBLOCK);
  }

  CallEnd run() {
    for (;;) {
      const double now = now_seconds();
      advance_script(now);
      if (!hung_up_ && timeout_at_ > 0 && now >= timeout_at_)
        hang_up("the time-out, after " + std::to_string(settings_.timeout_seconds) + " s");
      escalate(now);
      // The door's last words can still be in the line or the notes pipe after it has been reaped.
      // The loop therefore goes on until both are closed or the drain time is over, so another
      // process holding them open cannot keep the call alive.
      if (door_gone_ && (line_.caller_fd < 0 || now >= drain_until_) && (notes_fd_ < 0 || now >= drain_until_)) break;
      wait_and_move(now);
    }
    close_caller_end();
    if (notes_fd_ >= 0) close(notes_fd_);
    return end_;
  }

 private:
  void advance_script(double now) {
    if (!settings_.script || hung_up_) return;
    std::string typed;
    bool hang = false;
    script_due_ = settings_.script->advance(now, &typed, &hang);
    // Typing comes before the hang-up, because type ignores everything once hung_up_ is set.
    if (!typed.empty()) type(typed);
    if (hang) {
      hang_up(settings_.script->failed_expect().empty()
                  ? "the script"
                  : "the script, which waited in vain for \"" + settings_.script->failed_expect() + "\"");
    }
  }

  // A door that outlives its hang-up: SIGHUP as a BBS sends it, then SIGKILL.
  void escalate(double now) {
    // After the door has been reaped its process number may belong to another process, so no
    // signal is sent then.
    if (!hung_up_ || door_gone_) return;
    if (escalation_ == 0 && now >= hung_up_at_ + kHangUpGraceSeconds) {
      // The negative number reaches the door's process group, with any children in it; the second
      // call reaches the door itself even if there is no such group.
      kill(-door_.pid, SIGHUP);
      kill(door_.pid, SIGHUP);
      end_.signalled = true;
      escalation_ = 1;
    } else if (escalation_ == 1 && now >= hung_up_at_ + 2 * kHangUpGraceSeconds) {
      kill(-door_.pid, SIGKILL);
      kill(door_.pid, SIGKILL);
      escalation_ = 2;
    }
  }

  void wait_and_move(double now) {
    std::vector<pollfd> fds;
    fds.push_back({signal_pipe[0], POLLIN, 0});
    // Descriptors that are not open get no entry, so each place in the list is remembered, with -1
    // for none. POLLOUT is asked for only while bytes are queued, as a writable line would
    // otherwise end every poll at once.
    const int caller_at = line_.caller_fd >= 0 ? static_cast<int>(fds.size()) : -1;
    if (caller_at >= 0) fds.push_back({line_.caller_fd, static_cast<short>(POLLIN | (to_door_.empty() ? 0 : POLLOUT)), 0});
    // When the door does not read, the queues fill up and standard input is left waiting, instead
    // of memory growing with all that is piped in.
    const bool want_input =
        read_input_ && !hung_up_ && !door_gone_ && to_door_.size() + typed_.size() < kTypedQueueLimit;
    const int input_at = want_input ? static_cast<int>(fds.size()) : -1;
    if (input_at >= 0) fds.push_back({0, POLLIN, 0});
    const int listener_at = line_.listener >= 0 ? static_cast<int>(fds.size()) : -1;
    if (listener_at >= 0) fds.push_back({line_.listener, POLLIN, 0});
    const int notes_at = notes_fd_ >= 0 ? static_cast<int>(fds.size()) : -1;
    if (notes_at >= 0) fds.push_back({notes_fd_, POLLIN, 0});

    double due = -1;
    for (double at : {script_due_, timeout_at_, hung_up_ ? hung_up_at_ + (escalation_ + 1) * kHangUpGraceSeconds : -1.0,
                      door_gone_ ? drain_until_ : -1.0})
      if (at > 0 && (due < 0 || at < due)) due = at;
    // The cast cuts off fractions, so one millisecond is added to keep poll from waking just
    // before the deadline: 0.25 s gives 251 ms.
    const int wait_ms = due < 0 ? -1 : std::max(0, static_cast<int>((due - now) * 1000) + 1);
    // Usually a signal broke the wait; its byte is in the pipe, and the next round finds it there.
    if (poll(fds.data(), fds.size(), wait_ms) < 0) return;

    if (fds[0].revents & POLLIN) take_signals();
    if (listener_at >= 0 && (fds[listener_at].revents & POLLIN) && accept_door_connection(&line_)) flush_to_door();
    // Tested again because take_signals may have hung up and closed the descriptor since the list
    // was made.
    if (caller_at >= 0 && line_.caller_fd >= 0) {
      if (fds[caller_at].revents & POLLOUT) flush_to_door();
      // POLLHUP counts as readable too, so that remaining data is fetched and the end is then seen
      // by read.
      if (fds[caller_at].revents & (POLLIN | POLLHUP | POLLERR)) from_door();
    }
    if (input_at >= 0 && (fds[input_at].revents & (POLLIN | POLLHUP | POLLERR))) from_input();
    if (notes_at >= 0 && (fds[notes_at].revents & (POLLIN | POLLHUP | POLLERR))) take_notes();
  }

  void take_signals() {
    unsigned char signals[64];
    const ssize_t n = read(signal_pipe[0], signals, sizeof signals);
    for (ssize_t i = 0; i < n; ++i) {
      switch (signals[i]) {
        case SIGCHLD: reap(); break;
        case SIGWINCH: resize(); break;
        default: on_termination(signals[i]); break;
      }
    }
  }

  // The first termination signal hangs up as the caller would; a second
  // one does not wait for the door.
  void on_termination(int signo) {
    if (!hung_up_) return hang_up("kestrix-run's signal " + std::to_string(signo));
    if (door_gone_) return;
    kill(-door_.pid, SIGKILL);
    kill(door_.pid, SIGKILL);
    end_.signalled = true;
    escalation_ = 2;
  }

  void reap() {
    int status = 0;
    // SIGCHLD also comes when a child is merely stopped; waitpid then returns 0 and the door still
    // counts as running.
    if (door_gone_ || waitpid(door_.pid, &status, WNOHANG) != door_.pid) return;
    end_.status = status;
    door_gone_ = true;
    drain_until_ = now_seconds() + kDrainSeconds;
  }

  void resize() {
    if (!settings_.terminal) return;
    int columns = 0, rows = 0;
    if (!terminal_size(0, &columns, &rows)) return;
    // A terminal line takes the new size directly and telnet sends it as a message; a bare socket
    // has no way to carry it, so nothing is done.
    if (line_.io == Io::kStdio && line_.caller_fd >= 0) {
      winsize size{};
      size.ws_col = static_cast<unsigned short>(columns);
      size.ws_row = static_cast<unsigned short>(rows);
      ioctl(line_.caller_fd, TIOCSWINSZ, &size);
    } else if (settings_.telnet) {
      std::string replies;
      telnet_.resize(columns, rows, &replies);
      to_door_ += replies;
      flush_to_door();
    }
  }

  void from_door() {
    char chunk[16384];
    const ssize_t n = read(line_.caller_fd, chunk, sizeof chunk);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {  // the door's side is closed (EOF, or EIO on a pty)
      close_caller_end();
      return;
    }
    std::string data;
    if (settings_.telnet) {
      std::string replies;
      telnet_.receive(reinterpret_cast<const uint8_t*>(chunk), static_cast<size_t>(n), &data, &replies);
      if (!replies.empty()) {
        to_door_ += replies;
        flush_to_door();
      }
    } else {
      data.assign(chunk, static_cast<size_t>(n));
    }
    // Telnet negotiation alone leaves data empty and does not count as speaking. The first real
    // output releases the keys held in typed_, and later ones go straight to to_door_.
    if (!data.empty() && !door_spoke_) {
      door_spoke_ = true;
      to_door_ += typed_;
      typed_.clear();
      flush_to_door();
    }
    std::string shown;
    translator_.translate(reinterpret_cast<const uint8_t*>(data.data()), data.size(), &shown);
    write_out(1, shown, &output_broken_);
    // The script is shown the translated text, so with conversion on it has to expect UTF-8 and
    // not the door's own bytes.
    if (settings_.script) settings_.script->seen(shown);
  }

  void from_input() {
    char chunk[4096];
    const ssize_t n = read(0, chunk, sizeof chunk);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
      read_input_ = false;  // the door runs on; only what came is typed
      return;
    }
    std::string typed(chunk, static_cast<size_t>(n));
    // The key counts only at a terminal, as piped input may contain this byte. Of "ab", Ctrl-] and
    // "cd" read together, "ab" is typed, then the call is hung up and "cd" is dropped.
    const size_t key = settings_.terminal ? typed.find(kHangUpKey) : std::string::npos;
    if (key != std::string::npos) typed.resize(key);
    type(typed);
    if (key != std::string::npos) hang_up("you (Ctrl-])");
  }

  void type(const std::string& typed) {
    if (hung_up_ || typed.empty()) return;
    std::string keys;
    if (settings_.convert) decoder_.decode(reinterpret_cast<const uint8_t*>(typed.data()), typed.size(), &keys);
    else keys = typed;
    std::string& queue = door_spoke_ ? to_door_ : typed_;
    // Escaping happens as keys enter a queue, so both queues hold bytes ready for the line and can
    // be joined without further work.
    if (settings_.telnet) TelnetCaller::escape(keys, &queue);
    else queue += keys;
    flush_to_door();
  }

  void flush_to_door() {
    while (line_.caller_fd >= 0 && !to_door_.empty()) {
      const ssize_t n = write(line_.caller_fd, to_door_.data(), to_door_.size());
      if (n > 0) {
        // A short write leaves the rest queued: of 10 bytes with 4 taken, 6 stay, and the next
        // poll asks for POLLOUT.
        to_door_.erase(0, static_cast<size_t>(n));
      } else {
        if (n < 0 && errno != EAGAIN && errno != EINTR) to_door_.clear();  // the door's side is gone
        return;
      }
    }
  }

  void take_notes() {
    char chunk[4096];
    const ssize_t n = read(notes_fd_, chunk, sizeof chunk);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (n <= 0) {
      close(notes_fd_);
      notes_fd_ = -1;
      return;
    }
    // Notes are read on even when no more are kept, since a full pipe would block the door. With
    // 10 bytes of room and 100 read, ten are kept and notes_cut is set.
    const size_t room = kNotesKept - std::min(kNotesKept, end_.notes.size());
    end_.notes.append(chunk, std::min(room, static_cast<size_t>(n)));
    if (static_cast<size_t>(n) > room) end_.notes_cut = true;
  }

  void hang_up(const std::string& by) {
    // The first cause stands: later calls change neither the reason in the report nor the time
    // from which the grace periods count.
    if (hung_up_) return;
    hung_up_ = true;
    hung_up_at_ = now_seconds();
    end_.hung_up_by = by;
    to_door_.clear();
    typed_.clear();
    close_caller_end();
  }

  void close_caller_end() {
    if (line_.caller_fd >= 0) close(line_.caller_fd);
    if (line_.listener >= 0) close(line_.listener);
    // With both set to -1, a second call closes nothing, so hang_up, from_door and run may each
    // call this.
    line_.caller_fd = line_.listener = -1;
  }

  // These three are references, so the caller's objects must outlive the call; closing the line
  // changes the caller's CallerLine too.
  CallerLine& line_;
  const DoorProcess& door_;
  const RelaySettings& settings_;
  TelnetCaller telnet_;
  host::OutputTranslator translator_;
  host::Utf8InputDecoder decoder_;
  int notes_fd_;
  bool read_input_ = true;
  bool output_broken_ = false;
  std::string to_door_;
  // Typed before the door said anything: a door empties its input as it
  // starts, so keys typed ahead of its first words would be lost.
  std::string typed_;
  bool door_spoke_ = false;
  bool door_gone_ = false;
  double drain_until_ = -1;
  bool hung_up_ = false;
  double hung_up_at_ = 0;
  // 0 before any step, 1 once SIGHUP has been sent, 2 once SIGKILL has.
  int escalation_ = 0;
  // Here and in script_due_ and drain_until_, a value not above zero means no deadline.
  double timeout_at_ = -1;
  double script_due_ = -1;
  CallEnd end_;
};

}  // namespace

void install_signal_pipe() {
  if (signal_pipe[0] >= 0) return;
  if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action{};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signo : {SIGCHLD, SIGWINCH, SIGINT, SIGTERM, SIGHUP}) sigaction(signo, &action, nullptr);
  // A write to a line the door has closed then fails with an error that the relay handles, instead
  // of ending kestrix-run.
  signal(SIGPIPE, SIG_IGN);
}

CallEnd relay_call(CallerLine& line, const DoorProcess& door, const RelaySettings& settings) {
  return Call(line, door, settings).run();
}

}  // namespace kestrix_run
