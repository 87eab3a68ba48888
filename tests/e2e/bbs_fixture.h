// A BBS directory for one end-to-end run: a copy of the example board,
// which a test changes (another caller record, a missing file, a locked
// user file) before it runs the door there.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "door_runner.h"

namespace e2e {

// Holds a write lock on a file for as long as it lives, as a BBS updating
// its user file would.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool locked() const { return locked_; }

 private:
  int fd_;
  bool locked_ = false;
};

class BbsDirectory : public TempDir {
 public:
  BbsDirectory();  // a copy of examples/bbs
  // Points DOOR.SYS line 26 at another record of the user file.
  void set_caller_record(int record);
  // DOOR.SYS names COM`port` at 38400 bit/s: a remote caller.
  void set_remote_port(int port);
  // Replaces one line (1-based) of a text file with CR LF line ends.
  void set_line(const std::string& name, int line, const std::string& text);
  std::vector<std::string> lines(const std::string& name) const;
  // Adds a line (CR LF) at the end of a text file, such as a configuration key.
  void add_line(const std::string& name, const std::string& text);
  void remove(const std::string& name) const;
  // The door's log lines without their time stamps ("> hh:mm:ss  ").
  std::vector<std::string> log_texts() const;
  // The page dump the door wrote: 25 text rows.
  std::vector<std::string> screen_rows() const;
  std::string screen_text() const;
  std::string dump_env() const { return "KESTRIX_SCREEN_DUMP=" + file("screen.dump"); }

  DoorRun run(const std::vector<std::string>& environment = {}, int timeout_seconds = 60) const {
    std::vector<std::string> env = environment;
    env.push_back(dump_env());
    return run_door(path(), {"TARNWELL.CFG"}, env, timeout_seconds);
  }
  // A run whose files may grow to `bytes` at most (ulimit -f): a disk that
  // fills up under the door.
  DoorRun run_with_file_size_limit(long bytes, const std::vector<std::string>& environment = {}) const {
    std::vector<std::string> env = environment;
    env.push_back(dump_env());
    return DoorProcess(path(), {"TARNWELL.CFG"}, env, bytes).wait();
  }
  // The door started in the background, for tests that act while it runs.
  std::unique_ptr<DoorProcess> start(const std::vector<std::string>& environment = {}) const {
    std::vector<std::string> env = environment;
    env.push_back(dump_env());
    return std::make_unique<DoorProcess>(path(), std::vector<std::string>{"TARNWELL.CFG"}, env);
  }
};

}  // namespace e2e
