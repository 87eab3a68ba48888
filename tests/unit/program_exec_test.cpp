// Executing the program found: the DOS limits on the command tail and the
// environment, the mode, what the child is given, and the results.
#include <string>
#include <vector>

#include "program_test_fixture.h"

namespace {

using program_test::ProgramTest;

using ProgramExec = ProgramTest;

// A null-terminated vector over strings that the caller keeps.
std::vector<const char*> vector_of(const std::vector<std::string>& texts) {
  std::vector<const char*> out;
  for (const std::string& text : texts) out.push_back(text.c_str());
  out.push_back(nullptr);
  return out;
}

TEST_F(ProgramExec, LimitsAndModeRefuseTheRunBeforeAnythingRuns) {
  const std::string prog = program("prog.exe");
  // Tail: each argument after the name with its blank. Environment block:
  // each entry with its NUL, and one more NUL.
  static const struct {
    const char* name;
    int16_t mode;
    size_t tail;         // characters of the tail, in one argument (0 = none)
    size_t environment;  // bytes of the block, in one entry (0 = the door's own)
    size_t door_environment;  // bytes of the door's own block (0 = small)
    int result, error;
  } cases[] = {
      {"tail of 125", 0, 125, 0, 0, 0, 0},
      {"tail of 126", 0, 126, 0, 0, -1, 20},
      {"environment block of 32766", 0, 0, 32766, 0, 0, 0},
      {"environment block of 32767", 0, 0, 32767, 0, -1, 20},
      {"the door's own environment of 32767", 0, 0, 0, 32767, -1, 20},
      {"mode 1", 1, 0, 0, 0, -1, 19},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    process.spawned.clear();
    process.env.clear();
    kestrix::run_error = 0;
    std::vector<std::string> arguments{"prog"};
    if (c.tail) arguments.push_back(std::string(c.tail - 1, 'a'));
    std::vector<std::string> environment;
    if (c.environment) environment.push_back("E=" + std::string(c.environment - 2 - 2, 'v'));
    // The fake's own environment gives "NAME=value" per entry.
    if (c.door_environment) process.env["D"] = std::string(c.door_environment - 2 - 2, 'v');
    const auto argv = vector_of(arguments);
    const auto envp = vector_of(environment);

    const int result = kx_run_program(c.mode, prog.c_str(), argv.data(), c.environment ? envp.data() : nullptr);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(kestrix::run_error, c.error);
    EXPECT_EQ(process.spawned.size(), c.result == -1 ? 0u : 1u);
  }
}

TEST_F(ProgramExec, TheChildGetsTheArgumentsAndEnvironmentAsGiven) {
  const std::string prog = program("tool.exe");
  const char* const arguments[] = {"TOOL", "one", "two words", nullptr};
  const char* const environment[] = {"A=1", "PATH=/x", nullptr};
  static const struct {
    const char* name;
    const char* const* arguments;
    const char* const* environment;
    std::vector<std::string> argv;
    bool own_environment;
  } cases[] = {
      {"both given", arguments, environment, {"TOOL", "one", "two words"}, false},
      // As DOS did, element 0 is then the program file that was found.
      {"neither given: the file found, the door's environment", nullptr, nullptr, {"{found}"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    process.spawned.clear();
    const std::string asked = dir.path("tool");
    EXPECT_EQ(kx_run_program(0, asked.c_str(), c.arguments, c.environment), 0);
    ASSERT_EQ(process.spawned.size(), 1u);
    const host::SpawnRequest& spawned = process.spawned[0];
    EXPECT_EQ(spawned.path, prog);
    std::vector<std::string> argv = c.argv;
    for (std::string& argument : argv) {
      if (argument == "{found}") argument = prog;
    }
    EXPECT_EQ(spawned.arguments, argv);
    EXPECT_FALSE(spawned.on_console);
    // The environment pointer does not outlive the spawn; null means the
    // door's own.
    EXPECT_EQ(spawned.environment == nullptr, c.own_environment);
  }
}

TEST_F(ProgramExec, ResultsAreTheExitCodeOrTheMappedDosError) {
  const std::string prog = program("prog.exe");
  static const struct {
    int spawn_result, exit_code;
    int result, error;
  } cases[] = {
      {0, 0, 0, 0},    {0, 7, 7, 0},     {0, 255, 255, 0}, {2, 0, -1, 2},  {3, 0, -1, 2},
      {5, 0, -1, 5},   {8, 0, -1, 8},    {10, 0, -1, 20},  {11, 0, -1, 21}, {15, 0, -1, 22},
      {18, 0, -1, 2},  {19, 0, -1, 255}, {20, 0, -1, 255}, {80, 0, -1, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "spawn " << c.spawn_result << " exit " << c.exit_code);
    process.spawn_result = c.spawn_result;
    process.spawn_exit_code = c.exit_code;
    kestrix::run_error = 0;
    EXPECT_EQ(kx_run_program(0, prog.c_str(), nullptr, nullptr), c.result);
    EXPECT_EQ(kestrix::run_error, c.error);
  }
}

}  // namespace
