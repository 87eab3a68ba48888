// The sysop's console on a real terminal, through ncurses.
//
// Principles of operation. The console is one object for the process. It
// starts itself the first time anyone uses it, unless it is to stay headless
// (no terminal on standard input and output, a terminal that carries the
// caller's line, KESTRIX_CONSOLE=none, or set_headless() first). Starting saves the terminal's settings, installs
// the signal watch before curses can claim SIGINT/SIGTERM for itself, opens
// curses on the terminal in raw mode (so Ctrl-C is a key for the door, as
// on a PC) and registers the orderly stop on the exit list and the
// emergency restore with the process. From then on:
//   - video_touched() marks the page dirty and paints when the last paint is
//     a few milliseconds old; refresh() paints what is pending. Paint times
//     come from the machine's monotonic clock, never host::clock(), which
//     tests replace.
//   - poll_keys() checks for termination signals, then decodes keys (the
//     terminal read at most once a millisecond).
//   - suspend()/resume() hand the terminal to a child and take it back.
//   - stop() paints what is pending, ends curses and prints the last page on
//     the normal screen, so the shell's prompt comes up below it; it is
//     final, and a second call does nothing.
// The served console (served_console.h) gets the same calls once the door
// has offered a socket: a door without a terminal serves one, and so does a
// door a BBS started, whether or not it also draws on a terminal (a BBS's
// pty that nobody watches). A program the sysop starts runs where the last
// sysop key came from.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/host.h"
#include "host/idle.h"
#include "host/notes.h"
#include "host/posix/console_curses.h"
#include "host/posix/console_input.h"
#include "host/posix/console_painter.h"
#include "host/posix/console_palette.h"
#include "host/posix/console_restore.h"
#include "host/posix/console_snapshot.h"
#include "host/posix/console_terminals.h"
#include "host/posix/console_screen_open.h"
#include "host/posix/console_size.h"
#include "host/posix/posix_services.h"
#include "host/posix/monotonic_clock.h"
#include "host/posix/screen_dump.h"
#include "host/posix/served_console.h"
#include "host/process.h"
#include "host/video.h"

namespace host {
namespace {

// How far the screen may lag behind a busy door.
constexpr int64_t kRepaintIntervalMs = 5;

// The terminal is read at most this often: a busy door asks at every
// kernel step, thousands of times a millisecond, and a read of the terminal
// costs more than the step. Each read takes everything waiting, so a key
// waits a millisecond at most and none is lost.
constexpr int64_t kKeyPollIntervalUs = 1000;

void write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Forwards to the keyboard and notes whether a key went in: which console
// the sysop typed on last.
class NotingKeyboard final : public Keyboard {
 public:
  explicit NotingKeyboard(Keyboard& inner) : inner_(inner) {}
  bool key_waiting(uint16_t* key) override { return inner_.key_waiting(key); }
  uint16_t read_key() override { return inner_.read_key(); }
  bool push(uint16_t key) override {
    const bool taken = inner_.push(key);
    pushed |= taken;
    return taken;
  }
  bool full() const override { return inner_.full(); }
  void flush() override { inner_.flush(); }
  bool holds_keys() override { return inner_.holds_keys(); }

  bool pushed = false;

 private:
  Keyboard& inner_;
};

class TerminalConsole final : public Console {
 public:
  void video_touched() override {
    served_.touched();
    if (!running()) return;
    dirty_ = true;
    if (monotonic_ms() - last_paint_ms_ >= kRepaintIntervalMs) paint();
  }

  void refresh() override {
    served_.refresh();
    if (running() && dirty_) paint();
  }

  void poll_keys(Keyboard& keyboard) override {
    process().check_signals();
    if (served_.serving()) {
      NotingKeyboard noting(keyboard);
      served_.poll_keys(noting);
      if (noting.pushed) last_keys_attached_ = true;
    }
    if (!running()) return;
    const int64_t now_us = monotonic_us();
    if (now_us - last_key_poll_us_ < kKeyPollIntervalUs) return;
    last_key_poll_us_ = now_us;
    NotingKeyboard noting(keyboard);
    if (input_.read_into(noting, stdscr)) repaint_all();
    if (noting.pushed) last_keys_attached_ = false;
  }

  void beep() override {
    if (running()) ::beep();
    served_.beep();
  }

  void suspend() override {
    if (!running()) return;
    paint();
    endwin();
    state_ = State::kSuspended;
    hold_note_lines(false);
  }

  void resume() override {
    if (state_ != State::kSuspended) return;
    state_ = State::kRunning;
    hold_notes_while_drawing();
    repaint_all();  // the first update after endwin() puts curses back
  }

  void stop() override {
    finish(/*show_last_page=*/true);
    served_.stop();
    hold_note_lines(false);
  }

  void set_headless() override {
    finish(/*show_last_page=*/false);
    hold_note_lines(false);
  }

  bool headless() override {
    if (state_ == State::kNotStarted) return !terminal_wanted();
    return state_ == State::kHeadless;
  }

  // A suspended terminal repaints from the page when it comes back.
  bool screen_seen() override { return running(); }

  int input_fd() override { return running() ? STDIN_FILENO : -1; }

  int terminal_fd() override { return running() || state_ == State::kSuspended ? terminal_fd_ : -1; }

  void offer_socket(const ConsoleSocketOffer& offer) override {
    if (!offer.remote && (running() || state_ == State::kSuspended)) return;
    if (served_.offer(offer) && !stop_registered_) stop_registered_ = process().at_exit(&stop_at_exit);
  }

  void describe_session(const ConsoleSession& session) override { served_.describe(session); }

  bool runs_sysop_programs_elsewhere() override {
    return (!running() || last_keys_attached_) && served_.runs_sysop_programs();
  }

  bool run_for_sysop(const SpawnRequest& request, int* exit_code, int* dos_error) override {
    if (running() && !last_keys_attached_) return false;  // on the door's own terminal
    return served_.run_for_sysop(request, exit_code, dos_error);
  }

 private:
  enum class State { kNotStarted, kRunning, kSuspended, kHeadless };

  // Starts on first use; true while curses owns the terminal.
  bool running() {
    if (state_ == State::kNotStarted) start();
    return state_ == State::kRunning;
  }

  bool terminal_wanted() {
    const char* setting = process().get_env("KESTRIX_CONSOLE");
    if (setting && std::strcmp(setting, "none") == 0) return false;
    // Never the caller's terminal, whichever way the caller's line was
    // named.
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && !caller_line_on_console_terminal();
  }

  void start() {
    state_ = State::kHeadless;
    arm_page_dump();
    if (!terminal_wanted()) return;
    termios saved{};
    if (tcgetattr(STDOUT_FILENO, &saved) != 0) return;
    // Before curses: it installs its own SIGINT/SIGTERM handlers unless the
    // signals are already taken, and ours must run the exit list.
    process().watch_signals();
    CursesConsole curses;
    if (!start_curses_console(process().get_env("TERM"), &curses)) return;
    screen_ = curses.screen;
    scheme_ = curses.scheme;
    const bool unicode = curses.unicode;
    painter_.start(stdscr, scheme_, unicode);
    input_.start();
    // A resize must wake a sleeping door, which repaints at once.
    if (console_resize_fd() >= 0) idle().add_source(console_resize_fd(), POLLIN);

    terminal_fd_ = open_terminal_for_children();
    arm_emergency_restore(STDOUT_FILENO, saved, terminal_reset_sequence());
    process().set_emergency_restore(&emergency_restore);
    restore_on_fatal_signals();
    if (!stop_registered_) stop_registered_ = process().at_exit(&stop_at_exit);
    state_ = State::kRunning;
    hold_notes_while_drawing();
    repaint_all();
  }

  // A note written on the terminal curses draws would land inside its
  // screen; it waits until the terminal is given back.
  static void hold_notes_while_drawing() {
    if (isatty(STDERR_FILENO)) hold_note_lines(true);
  }

  // A read-write descriptor on the terminal, for a child's standard input,
  // output and error.
  static int open_terminal_for_children() {
    const char* name = ttyname(STDIN_FILENO);
    const int fd = name ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    return fd >= 0 ? fd : STDIN_FILENO;
  }

  static void stop_at_exit() { posix_console()->stop(); }

  void paint() {
    Video& shown = video();
    painter_.paint(shown.shown_page(), shown.shown_cursor());
    doupdate();
    dirty_ = false;
    last_paint_ms_ = monotonic_ms();
  }

  void repaint_all() {
    painter_.invalidate();
    clearok(curscr, TRUE);
    paint();
  }

  void finish(bool show_last_page) {
    const State was = state_;
    state_ = State::kHeadless;
    if (was == State::kNotStarted || was == State::kHeadless) return;
    if (was == State::kRunning) {
      painter_.paint(video().shown_page(), video().shown_cursor());
      doupdate();
      endwin();
    }
    process().set_emergency_restore(nullptr);
    disarm_emergency_restore();
    if (show_last_page) show_page_on_normal_screen();
    delscreen(screen_);
    screen_ = nullptr;
    if (terminal_fd_ != STDIN_FILENO && terminal_fd_ >= 0) ::close(terminal_fd_);
    terminal_fd_ = -1;
  }

  // Terminals with an alternate screen drop the door's page when curses
  // ends; print it again on the normal screen. Without one the page is
  // still there and only the cursor needs to go below it.
  void show_page_on_normal_screen() {
    const char* leave_alternate = tigetstr("rmcup");
    const bool had_alternate = leave_alternate && leave_alternate != reinterpret_cast<char*>(-1) && *leave_alternate;
    std::fflush(stdout);
    if (had_alternate) {
      SnapshotStyle style;
      style.columns = COLS;
      style.unicode = painter_.unicode();
      style.depth = scheme_.depth;
      write_all(STDOUT_FILENO, page_as_text(painter_.last_page(), style));
    } else if (LINES <= ConsolePainter::kRows) {
      write_all(STDOUT_FILENO, "\r\n");
    }
  }

  State state_ = State::kNotStarted;
  SCREEN* screen_ = nullptr;
  ColourScheme scheme_;
  ConsolePainter painter_;
  ConsoleInput input_;
  ServedConsole served_;
  bool dirty_ = false;
  int64_t last_paint_ms_ = 0;
  int64_t last_key_poll_us_ = INT64_MIN / 2;
  int terminal_fd_ = -1;
  bool stop_registered_ = false;
  // The last sysop key came from an attached console, not this terminal.
  bool last_keys_attached_ = false;
};

}  // namespace

Console* posix_console() {
  static TerminalConsole console;
  return &console;
}

}  // namespace host
