#include "remote_caller.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "door_runner.h"

namespace e2e {

RemoteCaller::RemoteCaller() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    if (master_ >= 0) close(master_);
    master_ = -1;
    return;
  }
  // Programs the test starts later (a tmux server) must not hold the
  // caller's side open, or hanging up would not show.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  slave_path_ = ptsname(master_);
  slave_hold_ = open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // The caller's terminal passes bytes as they are.
  termios raw{};
  if (tcgetattr(master_, &raw) == 0) {
    cfmakeraw(&raw);
    tcsetattr(master_, TCSANOW, &raw);
  }
}

RemoteCaller::~RemoteCaller() {
  hang_up();
  if (door_.pid() > 0) wait_exit(3000);
  door_.end();
  if (slave_hold_ >= 0) close(slave_hold_);
}

void RemoteCaller::start_door(const std::string& directory, const std::vector<std::string>& environment) {
  const pid_t door = fork();
  if (door != 0) {
    door_.adopt(door);
    return;
  }
  close(master_);  // the caller's side is the test's alone, or hanging up would not show
  if (chdir(directory.c_str()) != 0) _exit(127);
  const int null_fd = open("/dev/null", O_RDWR);
  dup2(null_fd, 0);
  dup2(null_fd, 1);
  dup2(null_fd, 2);
  setsid();  // the pty must not become the door's controlling terminal by accident
  std::vector<std::string> env = {"KESTRIX_CONSOLE=none", "PATH=/usr/bin:/bin", "TZ=UTC",
                                  "KESTRIX_COM1=" + slave_path_, "XDG_RUNTIME_DIR=" + run_directory_.path()};
  // An entry for a variable set above replaces it (KESTRIX_CONSOLE, say).
  for (const std::string& entry : environment) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(env, [&](const std::string& set) { return set.starts_with(name); });
    env.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = tarnwell_path();
  std::string config = "TARNWELL.CFG";
  char* argv[] = {program.data(), config.data(), nullptr};
  execve(argv[0], argv, envp.data());
  _exit(127);
}

void RemoteCaller::pump(int wait_ms) {
  if (master_ < 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
    return;
  }
  pollfd watched{master_, POLLIN, 0};
  poll(&watched, 1, wait_ms);
  char chunk[65536];
  for (;;) {
    const ssize_t n = read(master_, chunk, sizeof chunk);
    if (n > 0) {
      received_.append(chunk, static_cast<size_t>(n));
      continue;
    }
    break;
  }
}

bool RemoteCaller::wait_for(const std::string& text, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (received_.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pump(20);
  }
  return true;
}

void RemoteCaller::read_until_gone(int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (door_running() && std::chrono::steady_clock::now() < deadline) pump(20);
  pump(0);
}

void RemoteCaller::type(const std::string& bytes) {
  size_t done = 0;
  while (master_ >= 0 && done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (errno == EAGAIN) {
      // A door that ended reads no more: the pty stays full for ever.
      if (!door_running()) return;
      pump(5);  // the door reads; keep draining what it sends
    } else {
      return;
    }
  }
}

void RemoteCaller::hang_up() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

void RemoteCaller::signal_door(int signo) {
  if (door_.pid() > 0) kill(door_.pid(), signo);
}

bool RemoteCaller::door_running() { return !door_.ended(); }

int RemoteCaller::wait_exit(int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (door_running()) {
    if (std::chrono::steady_clock::now() > deadline) return -1;
    pump(10);
  }
  int status = -1;
  door_.ended(&status);
  return status;
}

}  // namespace e2e
