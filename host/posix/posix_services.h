// The POSIX host: the default service of each kind, created once.
#pragma once

#include <poll.h>

#include <vector>

#include "host/bus.h"
#include "host/clock.h"
#include "host/console.h"
#include "host/files.h"
#include "host/fossil.h"
#include "host/idle.h"
#include "host/multitasker.h"
#include "host/process.h"
#include "host/serial_ports.h"

namespace host {

// Each returns the process's one instance.
Files* posix_files();
Console* posix_console();  // ncurses on a terminal, or headless
SerialPorts* posix_serial_ports();

// Removes the new file of a replacement that has not been finished
// (files.h, begin_replace); async-signal-safe, for a process cut short.
void remove_unfinished_replacement();

class PosixClock : public Clock {
 public:
  int64_t now_ms() override;
  int64_t coarse_ms() override;
  LocalTime local_time(int64_t seconds) override;
  int64_t make_calendar(const LocalTime& local) override;
};

class PosixMultitasker : public Multitasker {
 public:
  uint16_t dos_version() override { return 0x1606; }  // 6.22
  uint8_t desqview_check() override { return 0xFF; }
  void desqview_video_buffer(uint16_t* bx, uint16_t* dx) override;
  uint8_t windows_check() override { return 0x00; }
  void desqview_release() override;
  void windows_release() override;
  void dos_idle() override;
};

class PosixIdle : public Idle {
 public:
  void wait(int max_ms) override;
  void add_source(int fd, short events) override;
  void remove_source(int fd) override;

 private:
  std::vector<pollfd> sources_;
};

class PosixProcess : public Process {
 public:
  bool at_exit(void (*function)()) override;
  [[noreturn]] void exit(int code) override;
  const char* get_env(const char* name) override;
  std::vector<std::string> environment() override;
  int spawn(const SpawnRequest& request, int* exit_code) override;
  void watch_signals() override;
  void hold_signals(int exit_code) override;
  void check_signals() override;
  void set_signal_ending(void (*end)(int signo)) override;
  void set_emergency_restore(void (*restore)()) override;
  int signal_fd() override;
};

}  // namespace host
