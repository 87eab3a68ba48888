/*
 * Starts the door with fork and exec, and gathers its output and exit status through two pipes.
 * The DoorProcess constructor sets up the child and hands its pid to the DoorGroup, which does the
 * killing and reaping. wait() then polls, moving pipe data into run_ until the group reports an
 * exit or the deadline passes. run_door() wraps both steps for tests that need only the result.
 */
#include "door_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

TempDir::TempDir() {
  // mkdtemp overwrites the X's in place, so this must be a writable array.
  char pattern[] = "/tmp/tarnwell-e2e-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(file(name), std::ios::binary);
  out << bytes;
}

std::string TempDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempDir::exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

std::string tarnwell_path() { return TARNWELL_PATH; }
std::string example_dir() { return KESTRIX_EXAMPLE_DIR; }

// The last line gets its CR LF too: {"a", "b"} gives "a\r\nb\r\n".
std::string dos_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

DoorProcess::DoorProcess(const std::string& directory, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, long file_size_limit) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    setpgid(0, 0);  // a group of its own, which the test ends whole
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (int fd : {out[0], out[1], err[0], err[1]}) close(fd);
    const int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, 0);
    // _exit skips the exit handlers and stdio buffers copied from the test process; the test sees
    // 127 as the exit code.
    if (chdir(directory.c_str()) != 0) _exit(127);
    if (file_size_limit >= 0) {
      const rlimit limit{static_cast<rlim_t>(file_size_limit), static_cast<rlim_t>(file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    // HOME too is the test's own, never the machine's shared /tmp.
    std::vector<std::string> env = {"KESTRIX_CONSOLE=none", "PATH=/usr/bin:/bin", "HOME=" + run_directory_.path(), "TZ=UTC",
                                    "XDG_RUNTIME_DIR=" + run_directory_.path()};
    // An entry for a variable set above replaces it.
    for (const std::string& entry : environment) {
      // The name keeps its "=", so "TZ=" replaces TZ but not a longer name that starts with TZ.
      const std::string name = entry.substr(0, entry.find('=') + 1);
      std::erase_if(env, [&](const std::string& set) { return set.starts_with(name); });
      env.push_back(entry);
    }
    // These pointers lead into env's strings, so env must not change from here until execve.
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = {tarnwell_path()};
    for (const std::string& argument : arguments) args.push_back(argument);
    std::vector<char*> argv;
    for (std::string& argument : args) argv.push_back(argument.data());
    argv.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // The child does the same: whichever runs first, the group is the
  // door's before the test can act on it.
  setpgid(pid, pid);
  group_.adopt(pid);
  close(out[1]);
  close(err[1]);
  out_ = out[0];
  err_ = err[0];
  // With O_NONBLOCK an empty pipe makes read fail at once, so drain() cannot hold wait() past its
  // deadline.
  fcntl(out_, F_SETFL, O_NONBLOCK);
  fcntl(err_, F_SETFL, O_NONBLOCK);
}

DoorProcess::~DoorProcess() {
  // Ending the group first means the door is dead before run_directory_, destroyed after this
  // body, removes its files.
  group_.end();
  close(out_);
  close(err_);
}

void DoorProcess::signal(int signo) const { kill(group_.pid(), signo); }

void DoorProcess::drain() {
  char chunk[4096];
  ssize_t n;
  while ((n = ::read(out_, chunk, sizeof chunk)) > 0) run_.standard_output.append(chunk, static_cast<size_t>(n));
  while ((n = ::read(err_, chunk, sizeof chunk)) > 0) run_.standard_error.append(chunk, static_cast<size_t>(n));
}

DoorRun DoorProcess::wait(int timeout_seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  for (;;) {
    // Emptying the pipes on each pass keeps a door with much output from blocking on a full pipe
    // and never exiting.
    drain();
    if (group_.ended()) break;
    if (std::chrono::steady_clock::now() > deadline) {
      run_.standard_error += "\n[killed: timed out]";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Whatever the door left running goes with it.
  run_.exit_code = group_.end();
  // Bytes written since the last pass stay in the pipes after the door dies; after a timeout they
  // land behind the "killed" note.
  drain();
  run_.output = run_.standard_output + run_.standard_error;
  return run_;
}

DoorRun run_door(const std::string& directory, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment, int timeout_seconds) {
  DoorProcess door(directory, arguments, environment);
  return door.wait(timeout_seconds);
}

}  // namespace e2e
