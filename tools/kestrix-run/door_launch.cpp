/*
 * Sets up a line between a caller's end and a door, then forks and executes the door on it.
 * open_caller_line fills a CallerLine with a pty, a connected TCP pair or a listener; start_door
 * gives the door its end and learns through a pipe whether exec worked; accept_door_connection
 * completes a line that began as a listener. CallerLine owns its descriptors, with -1 for one that
 * is not held, so code that closes one early must reset it.
 */
#include "tools/kestrix-run/door_launch.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestrix_run {
namespace {

std::string system_error(const std::string& what) { return what + ": " + std::strerror(errno); }

int loopback_listener(int* port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The port is left at 0 so that the kernel picks a free one, and getsockname reads back which.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 1) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    close(fd);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

void no_delay(int fd) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// A connected TCP pair over loopback: what a BBS hands a door is a real
// TCP socket, not a Unix-domain one.
bool socket_pair(int* ours, int* theirs, std::string* error) {
  int port = 0;
  const int listener = loopback_listener(&port);
  if (listener < 0) {
    *error = system_error("cannot listen on the loopback interface");
    return false;
  }
  const int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  // One thread can do both ends: the kernel completes the connection in the listener's queue, so
  // connect returns before accept4 is called.
  const bool connected = client >= 0 && connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  const int server = connected ? accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  close(listener);
  if (server < 0) {
    *error = system_error("cannot connect a socket pair on the loopback interface");
    if (client >= 0) close(client);
    return false;
  }
  no_delay(client);
  no_delay(server);
  *ours = client;
  *theirs = server;
  return true;
}

// In the child, after fork: only async-signal-safe calls.
[[noreturn]] void child_failed(int report_fd) {
  const int error_number = errno;
  [[maybe_unused]] const ssize_t n = write(report_fd, &error_number, sizeof error_number);
  _exit(127);
}

}  // namespace

CallerLine::~CallerLine() {
  for (int fd : {caller_fd, door_fd, listener})
    if (fd >= 0) close(fd);
}

bool open_caller_line(Io io, int columns, int rows, CallerLine* line, std::string* error) {
  line->io = io;
  switch (io) {
    case Io::kStdio: {
      line->caller_fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (line->caller_fd < 0 || grantpt(line->caller_fd) != 0 || unlockpt(line->caller_fd) != 0) {
        *error = system_error("cannot open a pty");
        return false;
      }
      char name[128];
      if (ptsname_r(line->caller_fd, name, sizeof name) != 0) {
        *error = system_error("cannot name the pty");
        return false;
      }
      line->pty_name = name;
      winsize size{};
      size.ws_col = static_cast<unsigned short>(columns);
      size.ws_row = static_cast<unsigned short>(rows);
      // Set before the door starts, so its first size query already gets the caller's rows and
      // columns.
      ioctl(line->caller_fd, TIOCSWINSZ, &size);
      return true;
    }
    case Io::kSocket:
      return socket_pair(&line->caller_fd, &line->door_fd, error);
    case Io::kTcp:
      line->listener = loopback_listener(&line->port);
      if (line->listener < 0) {
        *error = system_error("cannot listen on the loopback interface");
        return false;
      }
      return true;
  }
  return false;
}

bool start_door(const std::vector<std::string>& command, const std::string& directory,
                const std::vector<std::string>& environment, int socket_fd, CallerLine* line, DoorProcess* door,
                std::string* error, bool* exec_failed) {
  *exec_failed = false;
  // notes carries the door's output to the parent; report carries an errno if the child fails
  // before or at exec. All four ends close on exec, so the door keeps just the copies made by
  // dup2, which lack that flag.
  int notes[2], report[2];
  if (pipe2(notes, O_CLOEXEC) != 0 || pipe2(report, O_CLOEXEC) != 0) {
    *error = system_error("cannot make a pipe");
    return false;
  }
  // Built before fork: the child may not allocate.
  std::vector<std::string> strings = command;
  std::vector<char*> argv;
  for (std::string& arg : strings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings = environment;
  std::vector<char*> envp;
  // Entries of this process's environment are dropped when the door's list names the same
  // variable. The comparison includes the equals sign: TERM=ansi replaces TERM=xterm on five
  // matching characters but leaves TERMINFO alone.
  for (char** entry = environ; *entry; ++entry) {
    const char* equals = std::strchr(*entry, '=');
    bool replaced = false;
    for (const std::string& own : env_strings)
      if (equals && own.compare(0, static_cast<size_t>(equals - *entry) + 1, *entry, static_cast<size_t>(equals - *entry) + 1) == 0)
        replaced = true;
    if (!replaced) envp.push_back(*entry);
  }
  for (std::string& entry : env_strings) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string pty_name = line->pty_name;
  const Io io = line->io;
  const int door_end = line->door_fd;

  const pid_t pid = fork();
  if (pid < 0) {
    *error = system_error("cannot start the door");
    return false;
  }
  if (pid == 0) {
    setsid();
    sigset_t none;
    sigemptyset(&none);
    // A blocked mask and ignored signals survive exec, so both are put back to the defaults here.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signo : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGWINCH}) signal(signo, SIG_DFL);
    // Standard streams first: the socket's number may be one the pipes had.
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (io == Io::kStdio) {
      // Opened without O_NOCTTY in a new session: the door's controlling terminal.
      const int tty = open(pty_name.c_str(), O_RDWR | O_CLOEXEC);
      if (tty < 0) child_failed(report[1]);
      ioctl(tty, TIOCSCTTY, 0);
      dup2(tty, 0);
      dup2(tty, 1);
    } else {
      dup2(null, 0);
      dup2(notes[1], 1);
    }
    dup2(notes[1], 2);
    if (door_end >= 0 && dup2(door_end, socket_fd) < 0) child_failed(report[1]);
    if (chdir(directory.c_str()) != 0) child_failed(report[1]);
    execvpe(argv[0], argv.data(), envp.data());
    child_failed(report[1]);
  }
  // The parent's copies of the write ends must go, or the read below would never see the end of
  // the pipe.
  close(notes[1]);
  close(report[1]);
  // With the parent's copy gone, caller_fd can see the end of the connection when the door closes
  // its side.
  if (line->door_fd >= 0) {
    close(line->door_fd);
    line->door_fd = -1;
  }
  int child_errno = 0;
  ssize_t n;
  // Blocks until the child execs, which closes the pipe and gives 0 bytes, or sends its errno,
  // which gives sizeof child_errno.
  while ((n = read(report[0], &child_errno, sizeof child_errno)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  // Filled in even when exec failed, since the child still has to be waited for and the pipe
  // closed.
  door->pid = pid;
  door->notes_fd = notes[0];
  if (n == static_cast<ssize_t>(sizeof child_errno)) {
    *exec_failed = true;
    *error = "cannot run " + command[0] + " in " + directory + ": " + std::strerror(child_errno);
    return false;
  }
  return true;
}

bool accept_door_connection(CallerLine* line) {
  if (line->caller_fd >= 0) return true;
  // SOCK_NONBLOCK applies to the accepted descriptor; the listener itself blocks, so call this
  // once it is readable.
  const int fd = accept4(line->listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return false;
  no_delay(fd);
  line->caller_fd = fd;
  close(line->listener);
  line->listener = -1;
  return true;
}

}  // namespace kestrix_run
