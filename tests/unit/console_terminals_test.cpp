// Which terminals are the console's: a BBS gives a door its pty as the
// standard streams and the controlling terminal, and a caller's line on any
// of them must keep the console off it. Each case runs in a child process
// that has the terminals a BBS would give it.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/posix/console_terminals.h"
#include "pty_pair.h"

namespace {

enum class Streams { kPty, kNull };

// In a new session: `controlling` becomes the controlling terminal or not,
// the standard streams are the pty or /dev/null, and the answer for a
// descriptor of the same pty and of another is the exit code.
int answers(Streams streams, bool controlling, bool other_pty) {
  host::test::PtyPair caller;
  host::test::PtyPair other;
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int slave = ::open(caller.slave_name.c_str(), O_RDWR | (controlling ? 0 : O_NOCTTY));
    if (controlling) ioctl(slave, TIOCSCTTY, 0);
    const int null = ::open("/dev/null", O_RDWR);
    const int std_fd = streams == Streams::kPty ? slave : null;
    dup2(std_fd, STDIN_FILENO);
    dup2(std_fd, STDOUT_FILENO);
    const int asked = other_pty ? other.slave : caller.slave;
    _exit(host::is_console_terminal(asked) ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ConsoleTerminals, ThePtyABbsGivesIsTheConsolesByDeviceIdentity) {
  ASSERT_TRUE(host::test::PtyPair().slave >= 0);
  static const struct {
    const char* name;
    Streams streams;
    bool controlling;
    bool other_pty;
    int answer;  // 1: the console's terminal
  } cases[] = {
      {"standard streams and controlling terminal", Streams::kPty, true, false, 1},
      {"standard streams only", Streams::kPty, false, false, 1},
      {"controlling terminal only (streams elsewhere)", Streams::kNull, true, false, 1},
      {"neither", Streams::kNull, false, false, 0},
      {"another pty than the console's", Streams::kPty, true, true, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(answers(c.streams, c.controlling, c.other_pty), c.answer) << c.name;
  }
}

}  // namespace
