// Command lines: the interpreter chosen, the retry when COMSPEC's program is
// missing, and what a run's outcome becomes; and the sysop's shell program.
#include <optional>
#include <string>
#include <vector>

#include "program_test_fixture.h"

namespace {

using program_test::ProgramTest;

using ProgramCommand = ProgramTest;

// Each row runs the same command line and compares every spawn attempted, in order. A second
// expected spawn means the first program failed in a way that allows the retry: error 2 leads on
// to /bin/sh, while error 5 ends the run with 0.
TEST_F(ProgramCommand, CommandsGoToComspecOrElseThePosixShell) {
  dir.make_dir("shells");
  const std::string interpreter = program("shells/cmd.exe");
  const std::string posix_shell = program("shells/bash");
  struct Spawn {
    std::string path;
    // Element 0 is the program itself, so the interpreter's path appears both here and in `path`.
    std::vector<std::string> arguments;
  };
  const Spawn by_comspec{interpreter, {interpreter, "/c", "dir /w"}};
  const Spawn by_shell{"/bin/sh", {"/bin/sh", "-c", "dir /w"}};
  const Spawn by_posix_comspec{posix_shell, {posix_shell, "-c", "dir /w"}};
  const struct {
    const char* name;
    std::optional<std::string> comspec;
    int first_spawn_result;  // DOS error of the first spawn
    int exit_code;
    int result;
    std::vector<Spawn> spawns;
  } cases[] = {
      {"COMSPEC unset", std::nullopt, 0, 0, 1, {by_shell}},
      {"COMSPEC empty", "", 0, 0, 1, {by_shell}},
      {"COMSPEC names a missing file", dir.path("shells/none.exe"), 0, 0, 1, {by_shell}},
      {"COMSPEC runs", interpreter, 0, 0, 1, {by_comspec}},
      {"a POSIX shell in COMSPEC takes -c", posix_shell, 0, 0, 1, {by_posix_comspec}},
      {"any exit code counts as run", interpreter, 0, 9, 1, {by_comspec}},
      {"COMSPEC's program not found when run", interpreter, 2, 0, 1, {by_comspec, by_shell}},
      {"COMSPEC's program refused", interpreter, 5, 0, 0, {by_comspec}},
      {"the shell refused", std::nullopt, 8, 0, 0, {by_shell}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A COMSPEC left from the row before would hide the unset case; nullopt leaves the variable
    // out, while "" sets it to an empty text.
    process.env.clear();
    if (c.comspec) process.env["COMSPEC"] = *c.comspec;
    process.spawned.clear();
    process.spawn_exit_code = c.exit_code;
    process.refusals.clear();
    // The error is tied to one path, so a retry under /bin/sh is not refused. For rows with 0 the
    // entry simply makes the spawn succeed.
    process.refusals[c.spawns[0].path] = c.first_spawn_result;

    EXPECT_EQ(kx_run_command("dir /w"), c.result);
    // The loop below indexes `spawned` by the expected count, so a shortfall has to stop the test
    // here.
    ASSERT_EQ(process.spawned.size(), c.spawns.size());
    for (size_t i = 0; i < c.spawns.size(); ++i) {
      EXPECT_EQ(process.spawned[i].path, c.spawns[i].path);
      EXPECT_EQ(process.spawned[i].arguments, c.spawns[i].arguments);
      EXPECT_FALSE(process.spawned[i].on_console);
    }
  }
}

TEST_F(ProgramCommand, TheSysopsShellIsComspecThenShellThenSh) {
  static const struct {
    const char* name;
    const char* comspec;  // null = unset
    const char* shell;
    const char* expected;
  } cases[] = {
      {"COMSPEC", "C:\\DOS\\COMMAND.COM", "/bin/bash", "C:\\DOS\\COMMAND.COM"},
      {"SHELL", nullptr, "/bin/bash", "/bin/bash"},
      {"neither", nullptr, nullptr, "/bin/sh"},
      {"both empty", "", "", "/bin/sh"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    process.env.clear();
    // Null leaves the variable unset and "" sets it empty; both must fall through to the next
    // choice.
    if (c.comspec) process.env["COMSPEC"] = c.comspec;
    if (c.shell) process.env["SHELL"] = c.shell;
    EXPECT_STREQ(kestrix::sysop_shell_program(), c.expected);
  }
}

}  // namespace
