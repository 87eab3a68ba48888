// Runs the built tarnwell as a BBS would: in a BBS directory, with an
// environment, capturing what it printed and its exit code.
#pragma once

#include <string>
#include <vector>

#include "door_group.h"

namespace e2e {

struct DoorRun {
  int exit_code = -1;
  std::string output;  // standard output, then standard error
  std::string standard_output;
  std::string standard_error;
};

// A fresh temporary directory, removed with its contents when destroyed.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

// Runs tarnwell with `arguments` in `directory`. `environment` entries
// ("NAME=value") are added to a clean environment that has
// KESTRIX_CONSOLE=none (the console is headless) and a run directory of
// the door's own for console sockets (XDG_RUNTIME_DIR), so that parallel
// doors never share a node's socket; an entry for the same variable
// replaces it.
DoorRun run_door(const std::string& directory, const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment = {}, int timeout_seconds = 60);

// A door running in the background, for tests that act while it runs
// (signals at a chosen moment). The door leads a process group of its own,
// which the destructor kills (the door and whatever it started) and reaps,
// whichever way the test ends.
class DoorProcess {
 public:
  // `file_size_limit` (bytes, as ulimit -f sets it) when not negative.
  DoorProcess(const std::string& directory, const std::vector<std::string>& arguments,
              const std::vector<std::string>& environment = {}, long file_size_limit = -1);
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;
  int pid() const { return group_.pid(); }
  void signal(int signo) const;
  // Waits for the door to end (killing it after `timeout_seconds`).
  DoorRun wait(int timeout_seconds = 60);

 private:
  void drain();
  TempDir run_directory_;
  DoorGroup group_;
  int out_ = -1, err_ = -1;
  DoorRun run_;
};

std::string tarnwell_path();
std::string example_dir();

// CR LF line ends, as DOS files have them.
std::string dos_lines(const std::vector<std::string>& lines);

}  // namespace e2e
