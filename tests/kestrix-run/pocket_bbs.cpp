/*
 * Runs a program as a child process with its standard streams on pipes, and gives tests a
 * throwaway directory to run it in. The TrialProcess constructor fills the input pipe and calls
 * start(), which forks and executes the program in its own process group. From then on drain()
 * moves whatever has arrived into trial_, whether screen_shows() or wait() asks for it. wait()
 * reaps the child and sets done_, which tells the destructor that there is nothing left to kill.
 */
#include "pocket_bbs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pocket {

Scratch::Scratch() {
  // mkdtemp replaces the X's in place, so this has to be a writable array.
  char pattern[] = "/tmp/kestrix-run-e2e-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

Scratch::~Scratch() {
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void Scratch::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(file(name), std::ios::binary);
  out << bytes;
}

std::string Scratch::read(const std::string& name) const {
  // A file that can't be opened reads as an empty string.
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string kestrix_run_path() { return KESTRIX_RUN_PATH; }
std::string tarnwell_path() { return TARNWELL_PATH; }
std::string example_bbs_dir() { return KESTRIX_EXAMPLE_DIR; }

namespace {

pid_t start(const std::string& directory, const std::vector<std::string>& arguments,
            const std::vector<std::string>& environment, int in, int out[2], int err[2]) {
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    setpgid(0, 0);  // a group of its own, which the test ends whole
    dup2(in, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // Descriptors 0 to 2 now carry the child's streams, so the guard spares them.
    for (int fd : {in, out[0], out[1], err[0], err[1]})
      if (fd > 2) close(fd);
    if (chdir(directory.c_str()) != 0) _exit(126);
    // execve passes on this list alone, so nothing of the test's own environment reaches the
    // child.
    std::vector<std::string> env = {"KESTRIX_CONSOLE=none", "PATH=/usr/bin:/bin", "HOME=/tmp", "TZ=UTC",
                                    "TMPDIR=/tmp"};
    for (const std::string& entry : environment) env.push_back(entry);
    std::vector<char*> envp;
    // These pointers lead into env's strings, so env must not grow from here on.
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {kestrix_run_path()};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  setpgid(pid, pid);  // whichever of the two runs first
  close(out[1]);
  close(err[1]);
  // drain() reads until nothing is left; a blocking descriptor would hang it while the child is
  // silent.
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  fcntl(err[0], F_SETFL, O_NONBLOCK);
  return pid;
}

}  // namespace

TrialProcess::TrialProcess(const std::string& directory, const std::vector<std::string>& arguments, const std::string& input,
                 const std::vector<std::string>& environment) {
  // The input is small: the pipe holds it whole, and closing it is the end
  // of what the caller types.
  int in[2];
  if (pipe(in) != 0) throw std::runtime_error("pipe failed");
  if (!input.empty() && write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    throw std::runtime_error("input too long for a pipe");
  // Closed before start() forks: a write end inherited by the child would keep it from ever seeing
  // end of input.
  close(in[1]);
  int out[2], err[2];
  pid_ = start(directory, arguments, environment, in[0], out, err);
  close(in[0]);
  out_ = out[0];
  err_ = err[0];
}

// kestrix-run and whatever of its group is left go with the trial, however
// the test ends; a door it started leads a session of its own and ends when
// its line, which kestrix-run holds, hangs up.
TrialProcess::~TrialProcess() {
  if (!done_) {
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);  // in case it has not made its group yet
    waitpid(pid_, nullptr, 0);
  }
  close(out_);
  close(err_);
}

void TrialProcess::signal(int signo) const { kill(pid_, signo); }

// Searches everything received since the start, so text split between two reads is found and
// earlier text still matches.
bool TrialProcess::screen_shows(const std::string& text) {
  drain();
  return trial_.screen.find(text) != std::string::npos;
}

void TrialProcess::drain() {
  char chunk[8192];
  for (ssize_t n; (n = read(out_, chunk, sizeof chunk)) > 0;) trial_.screen.append(chunk, static_cast<size_t>(n));
  for (ssize_t n; (n = read(err_, chunk, sizeof chunk)) > 0;) trial_.report.append(chunk, static_cast<size_t>(n));
}

Trial TrialProcess::wait(int timeout_seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  int status = 0;
  for (;;) {
    // Emptied on every pass, or a child blocked on a full pipe would never exit.
    drain();
    if (waitpid(pid_, &status, WNOHANG) == pid_) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      trial_.report += "\n[killed: timed out]";
      break;
    }
    // Output wakes the loop early; otherwise exit and deadline are checked about every 20 ms.
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    poll(fds, 2, 20);
  }
  done_ = true;
  // Collects what was written between the last drain and the exit.
  drain();
  // Exit status 4 gives 4; a timeout's SIGKILL, signal 9, gives 137.
  trial_.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return trial_;
}

Trial run_trial(const std::string& directory, const std::vector<std::string>& arguments, const std::string& input,
        const std::vector<std::string>& environment, int timeout_seconds) {
  return TrialProcess(directory, arguments, input, environment).wait(timeout_seconds);
}

}  // namespace pocket
