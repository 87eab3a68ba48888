// The fake host that tests share.
//
// FakeHost installs a complete set of services for the length of a test and
// puts the previous ones back when it goes: a clock that only moves when the
// door waits or a test ticks it, a fresh keyboard queue and video memory, a
// headless console that counts as seen unless a test says not, a
// multitasker whose answers a test sets (DESQview, Windows, OS/2), and a
// process whose exit throws ExitCalled instead of ending the test. Files
// stay the real POSIX service, so tests work in temporary directories.
// Each fake records what it was asked.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/console.h"
#include "host/host.h"
#include "host/idle.h"
#include "host/keyboard.h"
#include "host/multitasker.h"
#include "host/process.h"
#include "host/video.h"

namespace host::fake {

// Local time is UTC plus `utc_offset_seconds`, so tests do not depend on the
// machine's zone.
class FakeClock : public Clock {
 public:
  int64_t now_ms() override { return now_ms_; }
  LocalTime local_time(int64_t seconds) override;
  int64_t make_calendar(const LocalTime& local) override;

  void set_ms(int64_t ms) { now_ms_ = ms; }
  void set_local(const LocalTime& local, int millisecond = 0) {
    now_ms_ = make_calendar(local) * 1000 + millisecond;
  }
  void advance_ms(int64_t ms) { now_ms_ += ms; }
  int64_t utc_offset_seconds = 0;

 private:
  int64_t now_ms_ = 946684800000;  // 2000-01-01 00:00:00 UTC
};

// Answers as the test sets them; records each call by name.
class FakeMultitasker : public Multitasker {
 public:
  uint16_t dos_version() override { return record("dos_version"), version; }
  uint8_t desqview_check() override { return record("desqview_check"), desqview_al; }
  void desqview_video_buffer(uint16_t* bx, uint16_t* dx) override {
    record("desqview_video_buffer");
    *bx = desqview_bx;
    *dx = desqview_dx;
  }
  uint8_t windows_check() override { return record("windows_check"), windows_al; }
  // Each release is an idle wait until due, as on the POSIX host, so a
  // door's wait loop moves the fake clock on to its next due moment.
  void desqview_release() override { record("desqview_release"), idle().wait(kUntilDue); }
  void windows_release() override { record("windows_release"), idle().wait(kUntilDue); }
  void dos_idle() override { record("dos_idle"), idle().wait(kUntilDue); }

  uint16_t version = 0x1606;  // DOS 6.22
  uint8_t desqview_al = 0xFF;
  uint16_t desqview_bx = 0;
  uint16_t desqview_dx = 0x5351;
  uint8_t windows_al = 0x00;
  std::vector<std::string> calls;

 private:
  // Keeps the last calls only: a wait loop may release the processor many
  // thousand times.
  void record(const char* name) {
    if (calls.size() >= kCallsKept) calls.erase(calls.begin(), calls.begin() + kCallsKept / 2);
    calls.emplace_back(name);
  }
  static constexpr size_t kCallsKept = 1024;
};

// The headless console, seen by a sysop unless a test says otherwise, so
// that the door draws at once as it does for a console on a terminal; a
// test of the unseen screen sets `seen` to false. Counts the beeps.
class FakeConsole : public HeadlessConsole {
 public:
  bool screen_seen() override { return seen; }
  void beep() override { ++beeps; }
  bool seen = true;
  int beeps = 0;
};

// Thrown by FakeProcess::exit.
struct ExitCalled {
  int code;
};

class FakeProcess : public Process {
 public:
  bool at_exit(void (*function)()) override {
    exit_list.push_back(function);
    return true;
  }
  [[noreturn]] void exit(int code) override { throw ExitCalled{code}; }
  const char* get_env(const char* name) override;
  std::vector<std::string> environment() override;
  int spawn(const SpawnRequest& request, int* exit_code) override;
  void watch_signals() override {}
  void hold_signals(int exit_code) override {
    if (held_exit_code < 0) held_exit_code = exit_code;
  }
  // A test sets pending_signal; the next check hands it to the ending.
  void check_signals() override {
    if (pending_signal == 0 || held_exit_code >= 0) return;
    const int signo = pending_signal;
    pending_signal = 0;
    if (signal_ending) signal_ending(signo);
    exit(128 + signo);
  }
  void set_signal_ending(void (*end)(int signo)) override { signal_ending = end; }
  int pending_signal = 0;
  void (*signal_ending)(int signo) = nullptr;
  void set_emergency_restore(void (*)()) override {}
  int signal_fd() override { return -1; }

  // Runs the registered exit functions in reverse order, as the run time does.
  void run_exit_list();

  std::map<std::string, std::string> env;
  std::vector<void (*)()> exit_list;
  std::vector<SpawnRequest> spawned;
  int spawn_result = 0;     // DOS error code spawn() returns
  int spawn_exit_code = 0;  // the child's exit code it reports
  int held_exit_code = -1;  // the first hold_signals(), -1 before it
};

// Sleeps by moving the fake clock on, to where a real wait would end with
// nothing happening; counts the waits.
class FakeIdle : public Idle {
 public:
  explicit FakeIdle(FakeClock& clock) : clock_(clock) {}
  void wait(int max_ms) override {
    const int64_t slept = sleep_ms(max_ms, clock_.now_ms());
    ++waits;
    waited_ms += slept;
    clock_.advance_ms(slept);
  }
  void add_source(int fd, short) override { sources.push_back(fd); }
  void remove_source(int fd) override { std::erase(sources, fd); }

  int waits = 0;
  int64_t waited_ms = 0;
  std::vector<int> sources;

 private:
  FakeClock& clock_;
};

class FakeHost {
 public:
  FakeHost();
  ~FakeHost();
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  FakeClock clock;
  BiosKeyboard keyboard;
  PcVideo video;
  FakeConsole console;
  FakeMultitasker multitasker;
  FakeProcess process;
  FakeIdle idle{clock};

 private:
  Services previous_;
};

}  // namespace host::fake
