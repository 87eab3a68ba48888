#include "door_runner.h"

#include <fcntl.h>
#include <signal.h>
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

std::string dos_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

DoorRun run_door(const std::string& directory, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment, int timeout_seconds) {
  int output[2];
  if (pipe(output) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    dup2(output[1], 1);
    dup2(output[1], 2);
    close(output[0]);
    close(output[1]);
    const int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, 0);
    if (chdir(directory.c_str()) != 0) _exit(127);
    std::vector<std::string> env = {"KESTRIX_CONSOLE=none", "PATH=/usr/bin:/bin", "HOME=/tmp",
                                    "TZ=UTC"};
    for (const std::string& entry : environment) env.push_back(entry);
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
  close(output[1]);
  fcntl(output[0], F_SETFL, O_NONBLOCK);

  DoorRun run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  int status = 0;
  for (;;) {
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(output[0], chunk, sizeof chunk)) > 0) run.output.append(chunk, static_cast<size_t>(n));
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      run.output += "\n[killed: timed out]";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  char chunk[4096];
  ssize_t n;
  while ((n = ::read(output[0], chunk, sizeof chunk)) > 0) run.output.append(chunk, static_cast<size_t>(n));
  close(output[0]);
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) run.exit_code = 128 + WTERMSIG(status);
  return run;
}

}  // namespace e2e
