// The door a test starts, as the leader of a process group of its own (the
// child calls setpgid(0, 0) or setsid() before exec). The guard ends the
// whole group when it goes, on every
// way out of a test, a failed assertion included: SIGKILL to the door and
// whatever it started, then the door is reaped, so no door outlives its
// test waiting for a caller or holding a node.
//
// ended() tells whether the door has exited without reaping it, so the
// group keeps its number (and cannot be mistaken for another) until end().
#pragma once

#include <sys/types.h>

namespace e2e {

class DoorGroup {
 public:
  DoorGroup() = default;
  ~DoorGroup() { end(); }
  DoorGroup(const DoorGroup&) = delete;
  DoorGroup& operator=(const DoorGroup&) = delete;

  // Takes charge of `leader`, just forked.
  void adopt(pid_t leader);
  pid_t pid() const { return leader_; }
  // True once the door has exited; *status (when given) is its exit code,
  // or 128 + n for signal n. Never waits, never reaps.
  bool ended(int* status = nullptr);
  // Kills what is left of the group and reaps the door; its status as
  // ended() gives it (137 when the kill ended it). A second call returns
  // the same.
  int end();

 private:
  pid_t leader_ = -1;
  int status_ = -1;  // known once ended
  bool reaped_ = false;
};

}  // namespace e2e
