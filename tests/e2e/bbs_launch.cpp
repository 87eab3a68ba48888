#include "bbs_launch.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "door_group.h"
#include "door_runner.h"

namespace e2e {
namespace {

constexpr unsigned char kIac = 255, kSb = 250, kSe = 240, kWill = 251, kDont = 254;

// Telnet's commands out, IAC IAC back to one 0xFF.
std::string without_telnet(const std::string& bytes, bool* seen) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    // A 0xFF that is the very last byte has no command after it and is kept as text.
    if (c != kIac || i + 1 >= bytes.size()) {
      text += bytes[i];
      continue;
    }
    const unsigned char command = static_cast<unsigned char>(bytes[i + 1]);
    *seen = true;
    if (command == kIac) {
      text += bytes[i];
      ++i;
    } else if (command >= kWill && command <= kDont) {
      // WILL, WONT, DO and DONT take an option byte, three bytes in all: two skipped here and one
      // by the loop.
      i += 2;
    } else if (command == kSb) {
      const size_t end = bytes.find(std::string{static_cast<char>(kIac), static_cast<char>(kSe)}, i + 2);
      // end + 1 is the SE byte, which the loop then steps over. A subnegotiation that never ends
      // swallows the rest.
      i = end == std::string::npos ? bytes.size() : end + 1;
    } else {
      ++i;
    }
  }
  return text;
}

// Where an 80 by 25 terminal that shows each byte as one character has its
// cursor after `sent` (what came since the last request, from the start of
// the line): a move far off the screen stops at the corner.
std::string position_answer(const std::string& sent) {
  if (sent.find("\x1b[999;999H") != std::string::npos) return "\x1b[25;80R";
  const size_t line_start = sent.rfind('\r');
  // Columns count from 1, so "\rab" leaves the cursor in column 3 and the answer is ESC[1;3R. The
  // row is always given as 1.
  int column = 1;
  for (size_t i = line_start == std::string::npos ? 0 : line_start + 1; i < sent.size(); ++i) {
    // An escape sequence takes no column: the scan stops on its final byte, from @ to ~, passing
    // over the "[" that opens it.
    if (sent[i] == '\x1b') {
      while (i < sent.size() && !(sent[i] >= '@' && sent[i] <= '~' && sent[i] != '[')) ++i;
      continue;
    }
    ++column;
  }
  return "\x1b[1;" + std::to_string(column > 80 ? 80 : column) + "R";
}

std::string substitute(std::string text, const std::string& name, const std::string& value) {
  // Each search starts again from the beginning, so the value must not contain the name, or the
  // loop would not end.
  for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), value);
  return text;
}

int open_pty_master() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) throw std::runtime_error("pty");
  return master;
}

// Everything read from `fd` so far, appended.
void drain(int fd, std::string* into, int wait_ms) {
  char chunk[4096];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, wait_ms) == 1) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    into->append(chunk, static_cast<size_t>(n));
    wait_ms = 0;
  }
}

int listening_socket(int* port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 1) != 0) throw std::runtime_error("listen");
  // The port was left at 0, so the system picked a free one at bind; this reads back which.
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  *port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

std::vector<std::string> tarnwell_command(const std::vector<std::string>& arguments, const std::string& node_dir,
                                          const std::string& config) {
  std::vector<std::string> program = {"{tarnwell}"};
  for (std::string argument : arguments) {
    if (argument.starts_with("{node}")) argument.replace(0, 6, node_dir);
    program.push_back(argument);
  }
  program.push_back(config);
  return program;
}

BbsRun launch_as_bbs(const BbsLaunch& launch, int timeout_seconds) {
  int caller = -1;     // the test's end of the caller's line
  int door_end = -1;   // the door's end (stdio pty slave or inherited socket)
  int listener = -1, port = 0;
  int own_pty = -1;    // kServerPort: the master of the door's unwatched pty
  switch (launch.line) {
    case CallerLine::kStdioPty:
      caller = open_pty_master();
      break;
    case CallerLine::kInheritedSocket: {
      int pair[2];
      if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) throw std::runtime_error("socketpair");
      caller = pair[0];
      door_end = pair[1];
      break;
    }
    case CallerLine::kServerPort:
      listener = listening_socket(&port);
      own_pty = open_pty_master();
      break;
  }
  int idle_socket[2] = {-1, -1};  // the test's end, the door's end
  if (launch.idle_socket_fd >= 0 && socketpair(AF_UNIX, SOCK_STREAM, 0, idle_socket) != 0) {
    throw std::runtime_error("socketpair");
  }
  const TempDir run_directory;
  std::vector<std::string> args = launch.program.empty() ? std::vector<std::string>{tarnwell_path()} : launch.program;
  for (std::string& arg : args) {
    arg = substitute(arg, "{fd}", std::to_string(launch.socket_fd));
    arg = substitute(arg, "{port}", std::to_string(port));
    arg = substitute(arg, "{tarnwell}", tarnwell_path());
  }
  int err[2];
  if (pipe(err) != 0) throw std::runtime_error("pipe");
  const int pty_master = launch.line == CallerLine::kStdioPty ? caller : own_pty;
  const std::string slave = pty_master >= 0 ? ptsname(pty_master) : "";
  DoorGroup door;  // ends the door and what it started, whichever way this returns
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    // Out of the way of the numbers about to be filled (the socket's own
    // number may be kSocketFd or 2 already).
    const int error_out = fcntl(err[1], F_DUPFD, 100);
    const int socket_end = door_end >= 0 ? fcntl(door_end, F_DUPFD, 100) : -1;
    const int idle_end = idle_socket[1] >= 0 ? fcntl(idle_socket[1], F_DUPFD, 100) : -1;
    if (idle_socket[0] >= 0) close(idle_socket[0]);
    // The door keeps only its own end of the line.
    if (launch.line != CallerLine::kStdioPty && caller >= 0) close(caller);
    if (listener >= 0) close(listener);
    close(err[0]);
    const int null = open("/dev/null", O_RDWR);
    int error_out_is_tty = -1;
    if (pty_master >= 0) {
      // The first terminal a session leader opens becomes its controlling
      // terminal, as a BBS's pty is the door's.
      const int tty = open(slave.c_str(), O_RDWR);
      close(pty_master);
      termios settings{};
      tcgetattr(tty, &settings);
      for (const auto& [index, character] : launch.pty_controls) settings.c_cc[index] = character;
      tcsetattr(tty, TCSANOW, &settings);
      dup2(tty, 0);
      dup2(tty, 1);
      if (launch.standard_error_on_pty) error_out_is_tty = tty;
    } else {
      dup2(null, 0);
      dup2(null, 1);
    }
    if (socket_end >= 0) dup2(socket_end, launch.socket_fd);
    if (idle_end >= 0) dup2(idle_end, launch.idle_socket_fd);
    dup2(error_out_is_tty >= 0 ? error_out_is_tty : error_out, 2);
    // HOME too is the test's own, never the machine's shared /tmp.
    std::vector<std::string> env = {"KESTRIX_CONSOLE=none", "PATH=/usr/bin:/bin", "HOME=" + run_directory.path(), "TZ=UTC",
                                    "XDG_RUNTIME_DIR=" + run_directory.path()};
    // An entry for a variable set above replaces it.
    for (const std::string& entry : launch.environment) {
      const std::string name = entry.substr(0, entry.find('=') + 1);
      std::erase_if(env, [&](const std::string& set) { return set.starts_with(name); });
      env.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (chdir(launch.directory.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  door.adopt(pid);
  close(err[1]);
  if (door_end >= 0) close(door_end);
  if (idle_socket[1] >= 0) close(idle_socket[1]);
  fcntl(err[0], F_SETFL, O_NONBLOCK);

  BbsRun run;
  std::string raw;
  size_t asked_from = 0;  // position requests before this are answered
  bool typed = false;
  bool caller_shut = false;
  std::chrono::steady_clock::time_point typed_at;
  bool after_keys_done = !launch.after_keys;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  bool exited = false;
  for (;;) {
    if (listener >= 0 && caller < 0) {
      pollfd p{listener, POLLIN, 0};
      if (poll(&p, 1, 10) == 1) caller = accept(listener, nullptr, nullptr);
    }
    char chunk[4096];
    if (caller >= 0) {
      pollfd p{caller, POLLIN, 0};
      while (poll(&p, 1, exited ? 50 : 10) == 1) {
        const ssize_t n = read(caller, chunk, sizeof chunk);
        // A BBS ends its side of a socket the door has shut, as the door
        // waits to see.
        if (n == 0 && launch.line != CallerLine::kStdioPty && !caller_shut) {
          shutdown(caller, SHUT_WR);
          caller_shut = true;  // nothing more is typed or answered
        }
        if (n <= 0) break;
        raw.append(chunk, static_cast<size_t>(n));
      }
      if (!typed && !launch.when_seen.empty() && raw.find(launch.when_seen) != std::string::npos) {
        [[maybe_unused]] const ssize_t sent = caller_shut ? 0 : write(caller, launch.keys.data(), launch.keys.size());
        typed = true;
        typed_at = std::chrono::steady_clock::now();
      }
      if (typed && !after_keys_done &&
          std::chrono::steady_clock::now() >= typed_at + std::chrono::milliseconds(launch.settle_ms)) {
        launch.after_keys();
        after_keys_done = true;
      }
      // A terminal answers each cursor-position request, as the caller's
      // would (the door probes what the terminal can do).
      for (size_t at; (at = raw.find("\x1b[6n", asked_from)) != std::string::npos; asked_from = at + 4) {
        const std::string answer = position_answer(raw.substr(asked_from, at - asked_from));
        [[maybe_unused]] const ssize_t sent = caller_shut ? 0 : write(caller, answer.data(), answer.size());
      }
    }
    if (own_pty >= 0) drain(own_pty, &run.unwatched, 0);
    if (idle_socket[0] >= 0) drain(idle_socket[0], &run.sent_on_idle_socket, 0);
    for (ssize_t n; (n = read(err[0], chunk, sizeof chunk)) > 0;) run.standard_error.append(chunk, static_cast<size_t>(n));
    if (exited) break;
    if (door.ended()) {
      exited = true;  // one more round takes what is still in the line
      continue;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      run.standard_error += "\n[killed: timed out]";
      break;
    }
  }
  const int status = door.end();
  if (exited) run.exit_code = status;
  run.received = without_telnet(raw, &run.telnet_seen);
  for (int fd : {caller, listener, err[0], own_pty, idle_socket[0]})
    if (fd >= 0) close(fd);
  return run;
}

}  // namespace e2e
