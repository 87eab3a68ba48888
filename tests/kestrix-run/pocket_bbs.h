// Runs kestrix-run as a test's caller would: in a directory, with options
// and a door command line, standard input fed from a text (or nothing), and
// what it wrote to standard output (the caller's screen) and to standard
// error (the report) kept apart.
#pragma once

#include <string>
#include <vector>

namespace pocket {

struct Trial {
  int exit_code = -1;   // 128 + n when signal n ended kestrix-run
  std::string screen;   // standard output
  std::string report;   // standard error
};

// A fresh directory under /tmp, removed with its contents at the end.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;

 private:
  std::string path_;
};

// Runs `kestrix-run ARGUMENTS` in `directory`; the console is headless
// unless `environment` says otherwise.
Trial run_trial(const std::string& directory, const std::vector<std::string>& arguments, const std::string& input = "",
        const std::vector<std::string>& environment = {}, int timeout_seconds = 60);

// Started in the background, for several calls at once.
class TrialProcess {
 public:
  TrialProcess(const std::string& directory, const std::vector<std::string>& arguments, const std::string& input = "",
          const std::vector<std::string>& environment = {});
  ~TrialProcess();
  TrialProcess(const TrialProcess&) = delete;
  TrialProcess& operator=(const TrialProcess&) = delete;
  Trial wait(int timeout_seconds = 60);
  void signal(int signo) const;
  // Reads what has come so far; true once `text` is on the screen.
  bool screen_shows(const std::string& text);

 private:
  void drain();
  int pid_ = -1, out_ = -1, err_ = -1;
  bool done_ = false;
  Trial trial_;
};

std::string kestrix_run_path();
std::string tarnwell_path();
std::string example_bbs_dir();

}  // namespace pocket
