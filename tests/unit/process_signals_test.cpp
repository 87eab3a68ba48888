// The POSIX process's termination signals, each case in a child process of
// its own: a signal ends a door that has not chosen its exit code; once it
// has (or while it ends), a burst changes nothing; a signal after the grace
// period ends it at once with the chosen code and removes an unfinished
// write-back file; SIGPIPE and SIGXFSZ are write errors.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "files_test_support.h"
#include "host/posix/posix_services.h"
#include "host/process.h"

namespace {

constexpr int kCarriedOn = 42;  // the child's code when no signal ended it

// Runs `body` in a child process and returns its exit code (128 + n when a
// signal killed it).
int in_child(const std::function<void()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    body();
    _exit(kCarriedOn);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ProcessSignals, EndTheProcessOnlyUntilTheExitCodeIsChosen) {
  static const struct {
    const char* name;
    bool held;
    int signals;
    int code;
  } cases[] = {
      {"one signal, nothing chosen", false, 1, 128 + SIGTERM},
      {"two signals, nothing chosen", false, 2, 128 + SIGTERM},
      {"one signal after the choice", true, 1, kCarriedOn},
      {"two signals after the choice", true, 2, kCarriedOn},
  };
  for (const auto& c : cases) {
    const int code = in_child([&] {
      host::PosixProcess process;
      process.watch_signals();
      if (c.held) process.hold_signals(3);
      for (int i = 0; i < c.signals; ++i) raise(SIGTERM);
      process.check_signals();
    });
    EXPECT_EQ(code, c.code) << c.name;
  }
}

TEST(ProcessSignals, ASignalAfterTheGraceEndsAtOnceWithTheChosenCodeAndNoStrayFile) {
  files_test::TempDir dir;
  dir.write("DOOR.SYS", "COM1:\r\n");
  const std::string stray_pattern = ".DOOR.SYS.";
  const int code = in_child([&] {
    host::PosixProcess process;
    process.watch_signals();
    int handle = -1;
    if (host::posix_files()->begin_replace(dir.path("DOOR.SYS").c_str(), &handle) != host::kDosOk) _exit(1);
    process.hold_signals(3);
    raise(SIGHUP);
    sleep(host::kSignalGraceSeconds + 1);
    raise(SIGHUP);
    _exit(kCarriedOn);
  });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(dir.read("DOOR.SYS"), "COM1:\r\n");
  for (const auto& entry : std::filesystem::directory_iterator(dir.root())) {
    EXPECT_EQ(entry.path().filename().string().find(stray_pattern), std::string::npos) << entry.path();
  }
}

TEST(ProcessSignals, BrokenPipesAndFileSizeLimitsAreWriteErrors) {
  files_test::TempDir dir;
  const std::string path = dir.path("big");
  const int code = in_child([&] {
    host::PosixProcess process;
    process.watch_signals();
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) _exit(1);
    close(pipe_ends[0]);
    if (write(pipe_ends[1], "x", 1) != -1 || errno != EPIPE) _exit(2);
    const rlimit limit{16, 16};
    setrlimit(RLIMIT_FSIZE, &limit);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    const char bytes[64] = {};
    if (write(fd, bytes, sizeof bytes) != 16 || write(fd, bytes, sizeof bytes) != -1 || errno != EFBIG) _exit(3);
  });
  EXPECT_EQ(code, kCarriedOn);
}

}  // namespace
