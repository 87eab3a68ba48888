// The run's sequence around the child: the local screen set aside and put
// back, the directory put back, the time away accounted for, the shell on
// the sysop's terminal; and a real child through the POSIX process service.
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "door/kernel/kernel.h"
#include "door/kernel/program.h"
#include "host/posix/posix_services.h"
#include "program_test_fixture.h"

namespace {

using program_test::ProgramTest;

using ProgramRun = ProgramTest;

// A copy of the 80 by 25 screen, two bytes a cell (character, then attribute), which later writes
// to phys_buffer do not change.
std::vector<uint8_t> page() { return std::vector<uint8_t>(phys_buffer, phys_buffer + 4000); }

phys_text_info screen_state() {
  // Zeroed first, so that two states cannot differ through a field that was never filled.
  phys_text_info info{};
  phys_get_info(&info);
  return info;
}

bool same(const phys_text_info& a, const phys_text_info& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(ProgramRun, TheScreenIsSetAsideForTheChildAndPutBackCellForCell) {
  const std::string prog = program("prog.exe");
  static const struct {
    const char* name;
    uint8_t wipe;
  } cases[] = {{"cleared for the child", 1}, {"left for the child, cursor home", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Characters run from '!' to 'y', so no cell looks cleared. They repeat every 45 cells and the
    // attributes every 251, hence no character and attribute pair occurs twice in the 2000 cells,
    // and a cell put back in the wrong place is noticed.
    for (int i = 0; i < 4000; i += 2) {
      phys_buffer[i] = static_cast<uint8_t>('!' + i % 90);
      phys_buffer[i + 1] = static_cast<uint8_t>(i % 251);
    }
    // Window, attribute and cursor all differ from what the child is to see, so a restore to plain
    // defaults would fail the last comparison.
    phys_set_window(5, 3, 60, 20);
    phys_set_attribute(0x1E);
    phys_move_cursor(7, 4);
    const std::vector<uint8_t> before = page();
    const phys_text_info state_before = screen_state();
    kx_control.wipe_local_at_end = c.wipe;

    std::vector<uint8_t> seen;
    phys_text_info state_seen{};
    // Called from inside spawn, after the screen was set aside and before it is put back: the only
    // moment the child's view can be captured.
    process.during = [&](const host::SpawnRequest&) {
      seen = page();
      state_seen = screen_state();
    };
    ASSERT_EQ(kx_run_program(0, prog.c_str(), nullptr, nullptr), 0);

    // Window over the whole screen, attribute 7, cursor at 1,1. The child gets this state whether
    // or not the cells are cleared.
    const phys_text_info full_home{1, 1, 80, 25, 7, 1, 1};
    EXPECT_TRUE(same(state_seen, full_home));
    if (c.wipe) {
      for (size_t i = 0; i < seen.size(); i += 2) {
        ASSERT_EQ(seen[i], ' ') << "cell " << i / 2;
        ASSERT_EQ(seen[i + 1], 7) << "cell " << i / 2;
      }
    } else {
      EXPECT_EQ(seen, before);
    }
    EXPECT_EQ(page(), before);
    EXPECT_TRUE(same(screen_state(), state_before));
  }
}

TEST_F(ProgramRun, TheDirectoryComesBackWhateverTheRunDid) {
  const std::string prog = program("prog.exe");
  dir.make_dir("elsewhere");
  char before[PATH_MAX];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  // A real child could not move its parent's working directory, so the callback changes the door's
  // own while the run is in progress.
  process.during = [&](const host::SpawnRequest&) {
    ASSERT_EQ(host::files().change_directory(dir.path("elsewhere").c_str()), 0);
  };
  // The second name is not to be found, which covers a run that ends without a child.
  for (const char* asked : {prog.c_str(), "no-such-program"}) {
    SCOPED_TRACE(asked);
    kx_run_program(0, asked, nullptr, nullptr);
    char after[PATH_MAX];
    ASSERT_NE(getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(after, before);
  }
}

// Forgiven time moves the next minute along by the whole absence: due at 20, it becomes due at
// 170, still 20 seconds after the return at 150. Charged time leaves it at 20, and the catch-up
// then passes 20, 80 and 140, ending at 200 (180 moved) with 10 - 3 = 7 minutes left.
TEST_F(ProgramRun, TimeAwayIsForgivenForTheShellAndFreeRunsAndChargedOtherwise) {
  const std::string prog = program("prog.exe");
  // 150 seconds away with the next minute due in 20: the boundaries at 20,
  // 80 and 140 seconds pass while the program runs.
  static const struct {
    const char* name;
    uint8_t shell, free_time;
    int64_t minute_moved;  // seconds next_minute_time ends up moved
    int16_t minutes_left;  // once the kernel has caught up
  } cases[] = {
      {"the sysop's shell", 1, 0, 150, 10},
      {"free_program_time", 0, 1, 150, 10},
      // Charged by the kernel's catch-up, one minute a step.
      {"an application's program", 0, 0, 180, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t start = host::clock().seconds();
    kestrix::next_minute_time = start + 20;
    // Set in the past so that the check for start + 150 proves the run itself renews it, whoever
    // pays for the time.
    kestrix::last_activity_time = start - 30;
    kx_control.caller_minutes_left = 10;
    kx_control.free_program_time = c.free_time;
    kestrix::sysop_shell_active = c.shell;
    // The fake clock is advanced here, so the 150 seconds fall inside the run.
    process.during = [&](const host::SpawnRequest&) { fake.clock.advance_ms(150 * 1000); };

    EXPECT_EQ(kx_run_program(0, prog.c_str(), nullptr, nullptr), 0);
    // Cleared before polling, so the catch-up is not done with the shell still marked active.
    kestrix::sysop_shell_active = 0;
    EXPECT_EQ(kestrix::last_activity_time, start + 150);
    // The forgiven rows need no poll, the charged row three. The bound of 10 keeps a minute that
    // never advances from hanging the test.
    for (int step = 0; step < 10 && kestrix::next_minute_time <= host::clock().seconds(); ++step) kx_poll();
    EXPECT_EQ(kestrix::next_minute_time, start + 20 + c.minute_moved);
    EXPECT_EQ(kx_control.caller_minutes_left, c.minutes_left);
  }
}

TEST_F(ProgramRun, OnlyTheSysopsShellRunsOnTheConsole) {
  const std::string prog = program("prog.exe");
  // The shell goes first, so a console setting that stuck would show up in the application's run.
  for (const uint8_t shell : {1, 0}) {
    SCOPED_TRACE(shell ? "shell" : "application");
    process.spawned.clear();
    kestrix::sysop_shell_active = shell;
    ASSERT_EQ(kx_run_program(0, prog.c_str(), nullptr, nullptr), 0);
    ASSERT_EQ(process.spawned.size(), 1u);
    EXPECT_EQ(process.spawned[0].on_console, shell != 0);
  }
}

TEST_F(ProgramRun, ARealChildsExitCodeComesBack) {
  // The real service replaces the recording one, so `process.spawned` stays empty here and the
  // exit codes are the evidence.
  host::install(host::Services{.process = host::posix_services().process});
  // With COMSPEC unset, the kx_run_command call below goes to /bin/sh whatever the machine running
  // the tests has set.
  files_test::ScopedEnv no_comspec("COMSPEC", std::nullopt);
  const char* const exit_7[] = {"/bin/sh", "-c", "exit 7", nullptr};
  const char* const exit_from_environment[] = {"sh", "-c", "exit $KX_PROBE", nullptr};
  const char* const probe[] = {"KX_PROBE=42", nullptr};

  EXPECT_EQ(kx_run_program(0, "/bin/sh", exit_7, nullptr), 7);
  // 42 can come back only if the child received `probe` as its environment.
  EXPECT_EQ(kx_run_program(0, "/bin/sh", exit_from_environment, probe), 42);
  // A command reports that it ran, not how it ended: exit code 3 still gives 1.
  EXPECT_EQ(kx_run_command("exit 3"), 1);
  EXPECT_EQ(kx_run_program(0, dir.path("missing").c_str(), nullptr, nullptr), -1);
  EXPECT_EQ(kestrix::run_error, 2);

  // A file without execute permission earlier on PATH is passed over.
  dir.make_dir("a");
  dir.make_dir("b");
  // Written without the execute bit; its exit code 1 would give it away if it ran instead of
  // b/probe, which returns 5.
  dir.write("a/probe", "exit 1\n");
  dir.write("b/probe", "#!/bin/sh\nexit 5\n");
  chmod(dir.path("b/probe").c_str(), 0755);
  files_test::ScopedEnv path("PATH", dir.path("a") + ":" + dir.path("b"));
  EXPECT_EQ(kx_run_program(0, "probe", nullptr, nullptr), 5);
}

}  // namespace
