// Helpers for tests of the POSIX files service and what stands on it: a
// temporary directory that cleans up after itself, an environment variable
// set for one scope, a working-directory guard, and a way to run a check as
// an unprivileged user (root reads every directory, so "unreadable" needs a
// user who cannot).
#pragma once

#include <ftw.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <climits>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "host/files.h"
#include "host/posix/posix_services.h"

namespace files_test {

// Stamps a file's last write at 1994-12-05 13:07:42 local time, the moment
// the DOS time tests use (its seconds field holds 21, meaning 42), and
// returns that moment; -1 when the stamp could not be set.
inline time_t stamp_1994_12_05_130742(const std::string& path) {
  tm local{};
  local.tm_year = 1994 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 5;
  local.tm_hour = 13;
  local.tm_min = 7;
  local.tm_sec = 42;
  local.tm_isdst = -1;
  const time_t moment = mktime(&local);
  const utimbuf times{moment, moment};
  return utime(path.c_str(), &times) == 0 ? moment : -1;
}

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/kxfiles-XXXXXX";
    const char* made = mkdtemp(pattern);
    root_ = made ? made : "";
    char real[PATH_MAX];
    if (made && realpath(made, real)) root_ = real;  // /tmp may be a link
  }
  ~TempDir() {
    if (root_.empty()) return;
    // Give back permissions that a test took away, so that all can go.
    nftw(root_.c_str(), [](const char* p, const struct stat*, int, FTW*) { return chmod(p, 0700), 0; }, 16,
         FTW_PHYS);
    nftw(root_.c_str(), [](const char* p, const struct stat*, int, FTW*) { return ::remove(p), 0; }, 16,
         FTW_DEPTH | FTW_PHYS);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& root() const { return root_; }
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }

  void make_dir(const std::string& relative) const { mkdir(path(relative).c_str(), 0755); }
  void write(const std::string& relative, const std::string& bytes) const {
    std::ofstream(path(relative), std::ios::binary) << bytes;
  }
  std::string read(const std::string& relative) const {
    std::ifstream in(path(relative), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }
  bool exists(const std::string& relative) const {
    struct stat info {};
    return lstat(path(relative).c_str(), &info) == 0;
  }

 private:
  std::string root_;
};

// Sets (or, with nullopt, unsets) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* before = std::getenv(name)) before_ = before;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (before_) {
      setenv(name_.c_str(), before_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> before_;
};

// Puts the working directory and the current drive back.
class ScopedDirectory {
 public:
  ScopedDirectory() {
    char here[PATH_MAX];
    if (getcwd(here, sizeof here)) before_ = here;
  }
  explicit ScopedDirectory(const std::string& enter) : ScopedDirectory() {
    if (chdir(enter.c_str()) != 0) before_.clear();
  }
  ~ScopedDirectory() {
    if (!before_.empty() && chdir(before_.c_str()) != 0) std::abort();
  }

 private:
  std::string before_;
};

inline host::Files& posix() { return *host::posix_files(); }

// Runs `check` as user and group 65534 (nobody) in a child when this process
// is root, else here; returns what it returns (0 to 255), or -1 when the
// child could not become that user.
inline int as_unprivileged(const std::function<int()>& check) {
  if (geteuid() != 0) return check();
  const pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(255);
    _exit(check() & 0xFF);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
}

}  // namespace files_test
