// pty_caller: a caller on a real pty for a door started by hand, the way a
// BBS that starts doors on a pty does it. The door gets the pty's slave side
// as its standard streams and controlling terminal; the steps, in order,
// wait for text from the door (--expect TEXT), wait until the door has
// sent something and then nothing for MS milliseconds (--settle MS), type
// (--send TEXT) or hang up (--hangup: the caller's terminal goes away).
// Then it waits for the door to end and exits with the door's exit code; a
// step or a door that takes longer than --timeout seconds (default 20)
// prints what the door sent and exits with 124.
//
//   pty_caller --expect "[Y/N]" --send y -- ./door DOOR.SYS
//   pty_caller --settle 500 --hangup -- ./door
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Step {
  enum Kind { kExpect, kSettle, kSend, kHangUp } kind;
  std::string text;  // what to expect or send; the quiet milliseconds to settle
};

using Clock = std::chrono::steady_clock;

[[noreturn]] void usage() {
  std::fputs(
      "usage: pty_caller [--timeout SECONDS] [--expect TEXT | --settle MS | --send TEXT | --hangup]... -- COMMAND "
      "[ARG]...\n",
      stderr);
  std::exit(2);
}

pid_t start_on_pty(int* master, char** command) {
  *master = posix_openpt(O_RDWR | O_NOCTTY);
  if (*master < 0 || grantpt(*master) != 0 || unlockpt(*master) != 0) return -1;
  const char* slave_name = ptsname(*master);
  if (slave_name == nullptr) return -1;
  const std::string slave_path = slave_name;
  const pid_t child = fork();
  if (child != 0) return child;
  setsid();
  const int slave = open(slave_path.c_str(), O_RDWR);
  if (slave < 0) _exit(127);
  ioctl(slave, TIOCSCTTY, 0);
  struct winsize size = {};
  size.ws_row = 25;
  size.ws_col = 80;
  ioctl(slave, TIOCSWINSZ, &size);
  dup2(slave, 0);
  dup2(slave, 1);
  dup2(slave, 2);
  if (slave > 2) close(slave);
  close(*master);
  execvp(command[0], command);
  _exit(127);
}

// Reads what the door sent for at most `wait_ms`; false once the door closed
// its side.
bool pump(int master, std::string* received, int wait_ms) {
  pollfd ready = {master, POLLIN, 0};
  if (poll(&ready, 1, wait_ms) <= 0) return true;
  char buffer[4096];
  const ssize_t got = read(master, buffer, sizeof buffer);
  if (got <= 0) return false;
  received->append(buffer, static_cast<size_t>(got));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Step> steps;
  int timeout_s = 20;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--hangup") == 0) {
      steps.push_back({Step::kHangUp, ""});
      continue;
    }
    if (i + 1 >= argc) usage();
    if (std::strcmp(argv[i], "--expect") == 0) {
      steps.push_back({Step::kExpect, argv[++i]});
    } else if (std::strcmp(argv[i], "--settle") == 0) {
      steps.push_back({Step::kSettle, argv[++i]});
    } else if (std::strcmp(argv[i], "--send") == 0) {
      steps.push_back({Step::kSend, argv[++i]});
    } else if (std::strcmp(argv[i], "--timeout") == 0) {
      timeout_s = std::atoi(argv[++i]);
    } else {
      usage();
    }
  }
  if (i + 1 >= argc) usage();
  signal(SIGPIPE, SIG_IGN);

  int master = -1;
  const pid_t door = start_on_pty(&master, argv + i + 1);
  if (door < 0) {
    std::perror("pty_caller");
    return 125;
  }
  std::string received;
  size_t seen = 0;  // what earlier expects matched
  bool open_side = true;
  const auto fail = [&](const std::string& why) {
    std::fprintf(stderr, "pty_caller: %s; the door sent:\n%s\n", why.c_str(), received.c_str());
    kill(door, SIGKILL);
    waitpid(door, nullptr, 0);
    std::exit(124);
  };
  for (const Step& step : steps) {
    const auto due = Clock::now() + std::chrono::seconds(timeout_s);
    switch (step.kind) {
      case Step::kSend:
        if (write(master, step.text.data(), step.text.size()) != static_cast<ssize_t>(step.text.size()))
          fail("the door's line took no keys");
        break;
      case Step::kHangUp:
        close(master);
        master = -1;
        open_side = false;
        break;
      case Step::kExpect: {
        size_t found;
        while ((found = received.find(step.text, seen)) == std::string::npos) {
          if (!open_side || Clock::now() > due) fail("no \"" + step.text + "\"");
          open_side = pump(master, &received, 100);
        }
        seen = found + step.text.size();
        break;
      }
      case Step::kSettle: {
        const int quiet_ms = std::atoi(step.text.c_str());
        for (;;) {
          const size_t before = received.size();
          if (open_side) open_side = pump(master, &received, quiet_ms);
          if (received.size() > seen && received.size() == before) break;
          if (!open_side || Clock::now() > due) fail("the door sent nothing and fell quiet");
        }
        seen = received.size();
        break;
      }
    }
  }
  // The door ends; what it still sends is read so it never blocks on a full pty.
  const auto due = Clock::now() + std::chrono::seconds(timeout_s);
  int status = 0;
  while (waitpid(door, &status, WNOHANG) == 0) {
    if (Clock::now() > due) fail("the door did not end");
    if (master < 0 || !pump(master, &received, 50)) usleep(20000);
  }
  if (std::getenv("PTY_CALLER_SHOW")) std::fwrite(received.data(), 1, received.size(), stdout);
  if (WIFSIGNALED(status)) {
    std::fprintf(stderr, "pty_caller: the door died of signal %d; it sent:\n%s\n", WTERMSIG(status), received.c_str());
    return 128 + WTERMSIG(status);
  }
  return WEXITSTATUS(status);
}
