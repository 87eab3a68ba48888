#include "host/console_attach.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <vector>

#include "host/keyboard.h"
#include "host/notes.h"
#include "host/posix/attach_program.h"
#include "host/posix/console_curses.h"
#include "host/posix/console_doors.h"
#include "host/posix/console_input.h"
#include "host/posix/console_painter.h"
#include "host/posix/console_restore.h"
#include "host/posix/console_run_dir.h"
#include "host/posix/console_screen_open.h"
#include "host/posix/console_size.h"
#include "host/posix/console_wire.h"

namespace host {
namespace {

constexpr int kFirstPageTimeoutMs = 5000;
constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kDosFileNotFound = 2;

volatile sig_atomic_t signal_seen = 0;
int signal_pipe[2] = {-1, -1};

// Notes the signal, then writes a byte so that the poll in pass() ends at once. The byte is not
// read back, as the first signal seen already ends the loop. errno is put back because the
// interrupted code may be about to test it.
void on_termination_signal(int signo) {
  signal_seen = signo;
  const int saved = errno;
  [[maybe_unused]] ssize_t n = write(signal_pipe[1], "s", 1);
  errno = saved;
}

void watch_termination_signals() {
  if (signal_pipe[0] < 0 && pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) signal_pipe[0] = signal_pipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = on_termination_signal;
  sigemptyset(&action.sa_mask);
  for (int signo : kTerminationSignals) sigaction(signo, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
  watch_program_ends(signal_pipe[1]);
}

// What woke the wait on the signal pipe has been looked at.
void drain_signal_pipe() {
  char bytes[64];
  while (signal_pipe[0] >= 0 && read(signal_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

// The keys decoded in one pass, before they go to the door.
class KeyBatch : public Keyboard {
 public:
  static constexpr size_t kCapacity = 64;
  bool key_waiting(uint16_t*) override { return false; }
  uint16_t read_key() override { return 0; }
  bool push(uint16_t key) override {
    if (full()) return false;
    keys.push_back(key);
    return true;
  }
  bool full() const override { return keys.size() >= kCapacity; }
  void flush() override { keys.clear(); }
  std::vector<uint16_t> keys;
};

std::string door_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const int node = node_of_socket_name(slash == std::string::npos ? path : path.substr(slash + 1));
  return node > 0 ? "node " + std::to_string(node) : path;
}

// At most five digits, so the atoi() in resolve_target() stays within an int; 123456 is taken for
// a path.
bool all_digits(const std::string& text) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// With several doors running and a sysop at the keyboard, ask which.
std::string choose_door(const std::vector<RunningDoor>& doors) {
  list_consoles();
  if (!isatty(STDIN_FILENO)) return {};
  std::printf("Attach to node: ");
  std::fflush(stdout);
  std::string answer;
  if (!std::getline(std::cin, answer)) return {};
  for (const RunningDoor& door : doors) {
    if (std::to_string(door.listing.node) == answer) return door.path;
  }
  return {};
}

// The socket's path for a target, or empty with the reason printed.
std::string resolve_target(const std::string& target) {
  // A socket file whose name is all digits needs more than its bare name: 12 is node 12, ./12 the
  // file.
  if (!target.empty() && !all_digits(target)) return target;
  if (!target.empty()) {
    const std::string path = find_node_socket(std::atoi(target.c_str()));
    if (path.empty()) std::fprintf(stderr, "No door with a console is running on node %s.\n", target.c_str());
    return path;
  }
  const std::vector<RunningDoor> doors = find_running_doors();
  if (doors.empty()) {
    std::fprintf(stderr, "No door with a console to attach to is running.\n");
    return {};
  }
  if (doors.size() == 1) return doors.front().path;
  const std::string chosen = choose_door(doors);
  if (chosen.empty()) std::fprintf(stderr, "Several doors are running; name one: tarnwell --attach NODE\n");
  return chosen;
}

class Attacher {
 public:
  // `reader` holds whatever came after the first page.
  Attacher(int fd, std::string name, FrameReader reader)
      : fd_(fd), name_(std::move(name)), reader_(std::move(reader)) {}

  int run(const ConsolePage& first) {
    page_ = first;
    if (!start_terminal()) {
      std::fprintf(stderr, "No terminal description could be opened; cannot attach.\n");
      return 1;
    }
    show();
    farewell_ = "Detached from " + name_ + "; the door goes on.";
    while (pass()) {
    }
    stop_terminal();
    std::printf("%s\n", farewell_.c_str());
    return status_;
  }

 private:
  bool start_terminal() {
    // Read before curses changes the modes: these are the settings the emergency restore is given.
    if (tcgetattr(STDOUT_FILENO, &saved_) != 0) return false;
    if (!start_curses_console(std::getenv("TERM"), &curses_)) return false;
    painter_.start(stdscr, curses_.scheme, curses_.unicode);
    input_.start();
    arm_emergency_restore(STDOUT_FILENO, saved_, terminal_reset_sequence());
    restore_on_fatal_signals();
    return true;
  }

  void stop_terminal() {
    // Already ended when the door went while the sysop's program ran: a
    // second endwin() would move the cursor over what the program printed.
    if (!isendwin()) endwin();
    disarm_emergency_restore();
    delscreen(curses_.screen);
    curses_.screen = nullptr;
  }

  void show() {
    painter_.paint(page_.cells, page_.cursor);
    doupdate();
  }

  void repaint_all() {
    painter_.invalidate();
    // After a resize or another program the terminal no longer shows what curses remembers;
    // clearok on curscr makes the next doupdate() clear it and draw everything instead of the
    // differences.
    clearok(curscr, TRUE);
    show();
  }

  // One wait and what it brought; false to leave. The wait has no timeout:
  // the door's frames, the sysop's keys, a resize and a signal all wake it,
  // so an attacher with nothing to do sleeps.
  bool pass() {
    pollfd watched[] = {{fd_, POLLIN, 0},
                        {STDIN_FILENO, POLLIN, 0},
                        {signal_pipe[0], POLLIN, 0},
                        {console_resize_fd(), POLLIN, 0}};
    // Keys left in curses' own queue wake nothing: look again at once.
    poll(watched, std::size(watched), keys_left_ ? 0 : -1);
    drain_signal_pipe();
    if (signal_seen) {
      status_ = 128 + signal_seen;
      return false;
    }
    if (watched[0].revents && !read_door()) return false;
    return read_keys();
  }

  bool read_door() {
    char buffer[16384];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) {
      farewell_ = "The door on " + name_ + " closed its console.";
      return false;
    }
    reader_.feed(buffer, static_cast<size_t>(n));
    ConsoleFrame type{};
    std::string payload;
    bool painted = false;
    while (reader_.next(&type, &payload)) {
      switch (type) {
        case ConsoleFrame::kPage:
          painted = decode_page(payload, &page_) || painted;
          break;
        case ConsoleFrame::kBeep:
          ::beep();
          break;
        case ConsoleFrame::kRunShell:
          if (program_.running()) break;  // a door asks for one at a time
          if (painted) show();
          painted = false;
          run_program(payload);
          if (door_gone_) return false;
          break;
        case ConsoleFrame::kEnded:
          if (painted && !program_.running()) show();
          farewell_ = payload;
          return false;
        default:
          break;
      }
    }
    if (reader_.broken()) {
      farewell_ = "The door on " + name_ + " sent what no door sends; detached.";
      return false;
    }
    // Only the newest of the pages that came together is worth drawing;
    // while the sysop's program has the terminal, it waits for its end.
    if (painted && !program_.running()) show();
    return true;
  }

  bool read_keys() {
    KeyBatch batch;
    if (input_.read_into(batch, stdscr)) repaint_all();
    keys_left_ = batch.full();
    std::vector<uint16_t> keys;
    bool detach = false;
    for (uint16_t key : batch.keys) {
      if ((key & 0xFF) == kDetachCharacter) {
        detach = true;
        break;
      }
      keys.push_back(key);
    }
    if (!keys.empty()) {
      std::string frame;
      append_frame(&frame, ConsoleFrame::kKeys, encode_keys(keys));
      if (!write_all_frames(fd_, frame)) {
        farewell_ = "The door on " + name_ + " closed its console.";
        return false;
      }
    }
    return !detach;
  }

  // The sysop's program, on this terminal, while the door waits for it.
  // The door goes on watching its caller meanwhile and may end: then the
  // sysop is told at once, and the attach ends with the program.
  void run_program(const std::string& payload) {
    std::string path;
    std::vector<std::string> arguments;
    ShellOutcome outcome{kDosFileNotFound, 0};
    def_prog_mode();
    endwin();
    if (decode_command(payload, &path, &arguments)) {
      std::printf("The door on %s runs %s here for you; leave it to go back to the door.\n", name_.c_str(),
                  path.c_str());
      std::fflush(stdout);
      if (program_.start(path, arguments, &outcome)) wait_for_program(&outcome);
    }
    if (door_gone_) return;
    std::string frame;
    append_frame(&frame, ConsoleFrame::kShellDone, encode_shell_outcome(outcome));
    write_all_frames(fd_, frame);
    reset_prog_mode();
    repaint_all();
  }

  void wait_for_program(ShellOutcome* outcome) {
    while (!program_.finished(outcome)) {
      pollfd watched[] = {{door_gone_ ? -1 : fd_, POLLIN, 0}, {signal_pipe[0], POLLIN, 0}};
      poll(watched, std::size(watched), -1);
      drain_signal_pipe();
      if (watched[0].revents && !read_door()) {
        door_gone_ = true;
        std::printf("\r\n*** %s Leave the program to end the attach. ***\r\n", farewell_.c_str());
        std::fflush(stdout);
      }
    }
  }

  int fd_;
  std::string name_;
  FrameReader reader_;
  ConsolePage page_;
  CursesConsole curses_;
  termios saved_{};
  ConsolePainter painter_;
  ConsoleInput input_;
  AttachProgram program_;
  bool door_gone_ = false;  // the door ended while the sysop's program ran
  bool keys_left_ = false;  // the last read stopped with keys still queued
  std::string farewell_;
  int status_ = 0;
};

}  // namespace

int attach_console(const std::string& target) {
  set_note_audience(NoteAudience::kTerminal);  // the sysop's own terminal
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "tarnwell --attach needs a terminal.\n");
    return 1;
  }
  const std::string path = resolve_target(target);
  if (path.empty()) return 1;
  std::string error;
  const int fd = connect_to_door(path, &error);
  if (fd < 0) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  watch_termination_signals();
  std::string hello;
  append_frame(&hello, ConsoleFrame::kHello, encode_hello({kConsoleWireVersion, ConsolePurpose::kAttach}));
  FrameReader reader;
  ConsoleFrame type{};
  std::string payload;
  ConsolePage first;
  int status = 1;
  if (!write_all_frames(fd, hello) || !read_frame_waiting(fd, reader, kFirstPageTimeoutMs, &type, &payload)) {
    std::fprintf(stderr, "The door on %s did not answer.\n", door_name(path).c_str());
  } else if (type == ConsoleFrame::kRefused || type == ConsoleFrame::kEnded) {
    std::fprintf(stderr, "%s\n", payload.c_str());
  } else if (type != ConsoleFrame::kPage || !decode_page(payload, &first)) {
    std::fprintf(stderr, "The door on %s sent what no door sends.\n", door_name(path).c_str());
  } else {
    status = Attacher(fd, door_name(path), std::move(reader)).run(first);
  }
  close(fd);
  return status;
}

}  // namespace host
