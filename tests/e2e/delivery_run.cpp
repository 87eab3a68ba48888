#include "delivery_run.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "delivery_lines.h"
#include "door_group.h"
#include "door_runner.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLines = 250;
// A BBS that drops the unread rest is sent a screen longer than its pty
// holds, so the door sees the pty fill and measures its reader.
constexpr int kDroppingBbsLines = 600;
// A late caller starts this long after the door has sent everything; a
// slow one takes kSlowPiece bytes every kSlowTickMs (about 12 KB a second).
constexpr int kLateStartMs = 2000;
constexpr size_t kSlowPiece = 1200;
constexpr int kSlowTickMs = 100;
// A reader that drops what is unread stops this long after the door exits,
// and takes its bytes at its rate in steps of kPacedTickMs.
constexpr int kDropAfterExitMs = 200;
constexpr int kPacedTickMs = 10;
// Far beyond what any run takes: a run still going then has hung.
constexpr int kRunLimitMs = 90000;
constexpr int kDescriptorForTheDoor = 3;

// The UTF-8 form of each glyph the screen uses.
const char* utf8_glyph(unsigned char byte) {
  switch (byte) {
    case 0xB0: return "\u2591";
    case 0xB1: return "\u2592";
    case 0xB2: return "\u2593";
    case 0xDB: return "\u2588";
    case 0xC4: return "\u2500";
    case 0xCD: return "\u2550";
    case 0x01: return "\u263A";
    case 0xFF: return "\u00A0";
    default: return nullptr;
  }
}

// Bytes a second of a reader that drops what is unread; 0 for the others.
size_t paced_rate(DeliveryReader reader) {
  switch (reader) {
    case DeliveryReader::kDropsUnreadAt12K: return 12 * 1000;
    case DeliveryReader::kDropsUnreadAt100K: return 100 * 1000;
    default: return 0;
  }
}

int screen_lines(const DeliveryCase& c) { return paced_rate(c.reader) != 0 ? kDroppingBbsLines : kLines; }

std::string expected_wire(bool utf8, int lines) {
  std::string wire;
  for (int line = 0; line < lines; ++line) {
    for (char c : delivery::screen_line(line)) {
      const char* glyph = utf8 ? utf8_glyph(static_cast<unsigned char>(c)) : nullptr;
      if (glyph != nullptr) {
        wire += glyph;
      } else {
        wire += c;
      }
    }
  }
  return wire;
}

int64_t ms_since(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

int loopback_listener(uint16_t* port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 1) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

int connect_loopback(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// The caller's end and what the door is given, for each kind of line.
struct Wiring {
  int caller = -1;
  int door_end = -1;       // handed to the door (fd:N), closed here after the fork
  int listener = -1;       // connect: the door dials this
  std::string slave_path;  // a pty's
  std::string com1;        // KESTRIX_COM1
  std::string failure;
  ~Wiring() {
    for (int fd : {caller, door_end, listener}) {
      if (fd >= 0) close(fd);
    }
  }
};

void wire_up(const DeliveryCase& c, Wiring* w) {
  switch (c.line) {
    case DeliveryLine::kPtyDevice:
    case DeliveryLine::kPtyStdio: {
      w->caller = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (w->caller < 0 || grantpt(w->caller) != 0 || unlockpt(w->caller) != 0) {
        w->failure = "no pty";
        return;
      }
      termios raw{};
      tcgetattr(w->caller, &raw);
      cfmakeraw(&raw);
      tcsetattr(w->caller, TCSANOW, &raw);
      w->slave_path = ptsname(w->caller);
      w->com1 = c.line == DeliveryLine::kPtyStdio ? "stdio" : w->slave_path;
      return;
    }
    case DeliveryLine::kTcpInherited: {
      uint16_t port = 0;
      const int listener = loopback_listener(&port);
      w->caller = listener >= 0 ? connect_loopback(port) : -1;
      w->door_end = w->caller >= 0 ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
      if (listener >= 0) close(listener);
      if (w->door_end < 0) w->failure = "no TCP connection";
      w->com1 = "fd:" + std::to_string(kDescriptorForTheDoor);
      return;
    }
    case DeliveryLine::kTcpConnect: {
      uint16_t port = 0;
      w->listener = loopback_listener(&port);
      if (w->listener < 0) w->failure = "no listener";
      w->com1 = "connect:127.0.0.1:" + std::to_string(port);
      return;
    }
  }
}

pid_t start_door(const DeliveryCase& c, const Wiring& w, const std::string& run_dir, const std::string& marker) {
  std::vector<std::string> args = {DELIVERY_DOOR_PATH, std::to_string(screen_lines(c)),
                                   std::to_string(c.hang_up ? 4 : 0), "--charset", c.utf8 ? "utf-8" : "cp437",
                                   "--marker", marker};
  if (c.hang_up) args.push_back("--hang-up");
  std::vector<std::string> env = {"KESTRIX_CONSOLE=none", "PATH=/usr/bin:/bin", "HOME=/tmp", "TZ=UTC",
                                  "XDG_RUNTIME_DIR=" + run_dir, "KESTRIX_COM1=" + w.com1};
  if (c.uart) env.push_back("KESTRIX_FOSSIL=off");
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setsid();
  const int null_fd = open("/dev/null", O_RDWR);
  int in = null_fd, out = null_fd;
  if (c.line == DeliveryLine::kPtyStdio) {
    // As a BBS starts a door on its pty: the slave becomes the door's
    // controlling terminal and its standard input and output.
    in = out = open(w.slave_path.c_str(), O_RDWR);
    if (in < 0) _exit(126);
  }
  if (w.door_end >= 0) {
    if (w.door_end == kDescriptorForTheDoor) {
      fcntl(w.door_end, F_SETFD, 0);
    } else {
      dup2(w.door_end, kDescriptorForTheDoor);
    }
  }
  dup2(in, 0);
  dup2(out, 1);
  dup2(null_fd, 2);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

// The door's exit code once it has ended, else -1.
int reap(DoorGroup& door, int* exit_code) {
  if (*exit_code < 0) door.ended(exit_code);
  return *exit_code;
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Takes what the door sends at the case's pace until the line ends: end of
// file on a socket, EIO on a pty whose slave is closed everywhere; or, for
// a reader that drops what is unread, kDropAfterExitMs after the door exits.
void read_until_the_end(const DeliveryCase& c, int fd, DoorGroup& door, const std::string& marker, int* exit_code,
                        std::string* received, std::string* problem) {
  const auto start = Clock::now();
  if (c.reader == DeliveryReader::kLate) {
    // The door has sent everything (or is held by the full line) before
    // the caller looks: then two seconds more.
    while (!exists(marker) && reap(door, exit_code) < 0 && ms_since(start) < 10000) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kLateStartMs));
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::vector<char> buffer(65536);
  const size_t rate = paced_rate(c.reader);
  // A paced reader takes at most a tick's share at a time, and never makes
  // up for a tick it found nothing in.
  const size_t piece = c.reader == DeliveryReader::kSlow ? kSlowPiece
                       : rate != 0                       ? rate * kPacedTickMs / 1000
                                                         : buffer.size();
  bool exit_seen = false;
  Clock::time_point exited;
  for (;;) {
    if (ms_since(start) > kRunLimitMs) {
      *problem = "the line never ended (a hang)";
      return;
    }
    if (reap(door, exit_code) >= 0 && !exit_seen) {
      exit_seen = true;
      exited = Clock::now();
    }
    if (rate != 0 && exit_seen && ms_since(exited) >= kDropAfterExitMs) return;  // the rest is dropped
    const ssize_t got = read(fd, buffer.data(), piece);
    if (got > 0) {
      received->append(buffer.data(), static_cast<size_t>(got));
      if (c.reader == DeliveryReader::kSlow) std::this_thread::sleep_for(std::chrono::milliseconds(kSlowTickMs));
      if (rate != 0) std::this_thread::sleep_for(std::chrono::milliseconds(kPacedTickMs));
      continue;
    }
    if (got == 0) return;  // the door's end of the socket
    if (errno == EIO) return;  // the pty's slave is closed everywhere
    if (errno != EAGAIN && errno != EINTR) {
      *problem = std::string("reading failed: ") + std::strerror(errno);
      return;
    }
    pollfd ready{fd, POLLIN, 0};
    poll(&ready, 1, rate != 0 ? kPacedTickMs : 50);
  }
}

}  // namespace

std::string delivery_case_name(const DeliveryCase& c) {
  static const char* const kLineNames[] = {"PtyDevice", "PtyStdio", "TcpInherited", "TcpConnect"};
  std::string name = kLineNames[static_cast<int>(c.line)];
  name += c.utf8 ? "Utf8" : "Cp437";
  name += c.uart ? "Uart" : "Fossil";
  name += c.hang_up ? "HangUp" : "StaysUp";
  static const char* const kReaderNames[] = {"LateReader", "SlowReader", "DropsUnreadAt12K", "DropsUnreadAt100K"};
  name += kReaderNames[static_cast<int>(c.reader)];
  return name;
}

DeliveryResult run_delivery(const DeliveryCase& c) {
  DeliveryResult result;
  result.expected_exit = c.hang_up ? 4 : 0;
  const std::string expected = expected_wire(c.utf8, screen_lines(c));
  result.expected_bytes = expected.size();
  TempDir dir;
  const std::string marker = dir.file("sent");
  Wiring wiring;
  wire_up(c, &wiring);
  if (!wiring.failure.empty()) {
    result.problem = wiring.failure;
    return result;
  }
  DoorGroup door;  // ended with its whole group on every way out
  door.adopt(start_door(c, wiring, dir.path(), marker));
  if (wiring.door_end >= 0) {
    close(wiring.door_end);  // the door's alone now, as a BBS that passes it on
    wiring.door_end = -1;
  }
  if (c.line == DeliveryLine::kTcpConnect) {
    pollfd dialled{wiring.listener, POLLIN, 0};
    if (poll(&dialled, 1, 10000) > 0) wiring.caller = accept4(wiring.listener, nullptr, nullptr, SOCK_CLOEXEC);
  }
  int exit_code = -1;
  std::string received;
  if (wiring.caller < 0) {
    result.problem = "the door never reached the caller";
  } else {
    read_until_the_end(c, wiring.caller, door, marker, &exit_code, &received, &result.problem);
    close(wiring.caller);  // as a telnet client does once the door has ended the call
    wiring.caller = -1;
  }
  const auto ending = Clock::now();
  while (reap(door, &exit_code) < 0 && ms_since(ending) < 20000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (exit_code < 0) {
    door.end();
    if (result.problem.empty()) result.problem = "the door did not end (a hang)";
  }
  result.exit_code = exit_code;
  result.received_bytes = received.size();
  result.bytes_match = received == expected;
  if (result.problem.empty() && !result.bytes_match) {
    size_t first = 0;
    while (first < received.size() && first < expected.size() && received[first] == expected[first]) ++first;
    result.problem = "got " + std::to_string(received.size()) + " of " + std::to_string(expected.size()) +
                     " bytes, first difference at " + std::to_string(first);
  }
  if (result.problem.empty() && exit_code != result.expected_exit) {
    result.problem = "exit code " + std::to_string(exit_code) + ", not " + std::to_string(result.expected_exit);
  }
  return result;
}

}  // namespace e2e
