#include "door_group.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace e2e {
namespace {

int status_of(const siginfo_t& info) {
  return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
}

}  // namespace

void DoorGroup::adopt(pid_t leader) {
  end();
  leader_ = leader;
  status_ = -1;
  reaped_ = false;
}

bool DoorGroup::ended(int* status) {
  if (leader_ <= 0) return true;
  if (status_ < 0) {
    siginfo_t info{};
    int result;
    do {
      result = waitid(P_PID, static_cast<id_t>(leader_), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (result < 0 && errno == EINTR);
    if (result == 0 && info.si_pid == leader_) status_ = status_of(info);
  }
  if (status != nullptr) *status = status_;
  return status_ >= 0;
}

int DoorGroup::end() {
  if (leader_ <= 0 || reaped_) return status_;
  // The door is a zombie at worst: the group's number is still its own.
  // The door itself too, in case it has not made its group yet.
  kill(-leader_, SIGKILL);
  kill(leader_, SIGKILL);
  int status = 0;
  pid_t reaped;
  do {
    reaped = waitpid(leader_, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  if (status_ < 0 && reaped == leader_) {
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  reaped_ = true;
  return status_;
}

}  // namespace e2e
