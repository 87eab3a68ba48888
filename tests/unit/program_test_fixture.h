// What the program-run tests share: the harness's local session (or another
// of its sessions), a process over its fake host that can act while the
// "child" runs, a temporary directory to hold program files and a working
// directory of its own; the library is forgotten after each test.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "door/base/library_state.h"
#include "door/kernel/program.h"
#include "door/scrn/scrn.h"
#include "files_test_support.h"
#include "host/clock.h"
#include "host/fake/fake_host.h"
#include "kestrix/kestrix.h"
#include "tests/harness/fake_session.h"

namespace program_test {

// FakeProcess cannot do anything while a child runs; this one calls `during`
// (to move the clock or look at the screen), may refuse single programs, and
// may hand the children to a real process service while its exit stays the
// fake's.
class ActingProcess : public host::fake::FakeProcess {
 public:
  int spawn(const host::SpawnRequest& request, int* exit_code) override {
    if (during) during(request);
    if (spawn_with) {
      spawned.push_back(request);
      return spawn_with->spawn(request, exit_code);
    }
    const int result = FakeProcess::spawn(request, exit_code);
    const auto refused = refusals.find(request.path);
    return refused == refusals.end() ? result : refused->second;
  }

  std::function<void(const host::SpawnRequest&)> during;
  std::map<std::string, int> refusals;  // host path -> DOS error of spawn
  host::Process* spawn_with = nullptr;   // runs real children when set
};

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() : ProgramTest(std::make_unique<harness::LocalSession>(no_local_keys)) {}
  // A fixture on another of the harness's sessions (a remote one).
  explicit ProgramTest(std::unique_ptr<harness::Session> started)
      : session_(std::move(started)), fake(session_->fake) {}

  void SetUp() override {
    quiet_session();
    previous_ = host::install(host::Services{.process = &process});
    dir.make_dir("work");
    cwd.emplace(dir.path("work"));  // nothing is found here by accident
  }

  void TearDown() override {
    cwd.reset();
    host::install(previous_);
  }

  // What each test's session is given after its start.
  static void quiet_session() {
    kestrix::run_error = 0;
    kx_control.free_program_time = 0;
    kx_control.wipe_local_at_end = 0;
    // The kernel steps that a run ends with stay quiet: no idle limit, no
    // status line, no time texts (and, from the preset, no local keys).
    kx_control.inactivity_seconds = 0;
    kx_control.status_line_on = 0;
    kx_control.time_warning_text = nullptr;
    phys_setup();
  }

  // Starts the fixture's session again (the acting process taken out and
  // put back around it, since services go back in the order they came).
  void restart_session() {
    host::install(previous_);
    session_->restart();
    previous_ = host::install(host::Services{.process = &process});
    quiet_session();
  }

  // An executable file in the temporary directory; its host path.
  std::string program(const std::string& relative) {
    dir.write(relative, "#!/bin/sh\n");
    chmod(dir.path(relative).c_str(), 0755);
    return dir.path(relative);
  }

  // The host path of the one program that ran, or "" when none did.
  std::string ran() const {
    if (process.spawned.size() != 1) return process.spawned.empty() ? "" : "(several)";
    return process.spawned[0].path;
  }

  static void no_local_keys() { kx_control.inhibit_flags |= KX_INHIBIT_LOCAL_KEYBOARD; }

  std::unique_ptr<harness::Session> session_;
  host::fake::FakeHost& fake;
  ActingProcess process;
  files_test::TempDir dir;
  std::optional<files_test::ScopedDirectory> cwd;

 private:
  host::Services previous_;
};

}  // namespace program_test
