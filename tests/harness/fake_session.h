// One way for tests, benchmarks and fuzz targets to start the library: the
// library reset to a fresh process's state, the fake host installed, and
// the real session start run on it.
//
// LocalSession is a door started at the console with no drop file (as
// "LocalMode" starts one): 60 minutes, ANSI, the local screen set up with
// the status line, the input buffer allocated, the exit hook registered
// with the fake process. RemoteSession is a caller on COM1 at 38400 bit/s
// over a fake line, through the FOSSIL service or the internal UART driver
// on the PC bus models; its idle wait gives both drivers their turn and
// moves the fake clock, as the host's own wait does. start_remote_session
// is the same start on whatever host is installed: the remote benchmarks
// run it on the POSIX host.
//
// A quiet local session is the same with nothing the kernel could do to a
// test of output or input: no carrier check, no time limit, no inactivity
// limit, no local keyboard, no status line, and a blank whole screen.
//
// A preset, when given, runs after the reset and before session start, as
// a door's main sets fields before kx_open_session. Both forget the session
// when they go (reset_library again); an ended session (ExitCalled) is
// fine. Make one per test; they do not nest. Both are a Session, so that a
// fixture can run its tests on either.
//
// The session's line can be wrapped (FaultyLine) before it starts: pass a
// wrap function that takes the fake line and makes the line to use, which
// the session keeps.
//
// HeldStart is the library before start-up, for the parts that run there:
// the configuration reader, the colour parser, the port layer a test opens
// itself. Start::kHeld runs session start's first phase (tables filled,
// signals watched, the session marked started) up to the call of the
// configuration reader, which holds it there: nothing the parts call starts
// a session, and nothing of the second phase (drop file, defaults, port,
// screen, status line) has run until a reader the test runs calls it back,
// as a door's reader does. Start::kNone leaves the library as reset, with no
// session at all, for what must not start one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/bus.h"
#include "host/fake/fake_host.h"
#include "host/fake/fake_line.h"
#include "host/fossil_service.h"
#include "host/idle.h"
#include "host/pc_bus.h"

namespace harness {

// Puts the library back into the state of a process that started no session.
void reset_library();

// What both kinds of started session offer, for a fixture that runs on
// either: the fake host, and a fresh start of the same session.
class Session {
 public:
  virtual ~Session() = default;
  // Forgets the session and starts the same one again on the same fake
  // host (a remote one on a fresh line and drivers), for a table of cases
  // that each end the session.
  virtual void restart() = 0;

  host::fake::FakeHost fake;
};

enum class Quiet { kNo, kYes };

class LocalSession : public Session {
 public:
  explicit LocalSession(void (*preset)() = nullptr, Quiet quiet = Quiet::kNo);
  ~LocalSession() override;
  LocalSession(const LocalSession&) = delete;
  LocalSession& operator=(const LocalSession&) = delete;

  void restart() override;

 private:
  void start();

  void (*preset_)();
  Quiet quiet_;
};

enum class Start { kNone, kHeld };

class HeldStart {
 public:
  explicit HeldStart(Start start = Start::kHeld);
  ~HeldStart();
  HeldStart(const HeldStart&) = delete;
  HeldStart& operator=(const HeldStart&) = delete;

  // Forgets everything and stops before start-up again, for a table of
  // cases that each need a clean start.
  void restart(Start start = Start::kHeld);

  host::fake::FakeHost fake;
};

enum class Driver { kFossil, kUart };
const char* driver_name(Driver driver);

// Sleeping lets the drivers move bytes, then the time passes: max_ms, or 1
// ms for a wait until due unless sleep_until_due is set, when it moves as
// far as the host's wait would sleep with nothing arriving (for a test of
// how often an idle door wakes; the caller must send nothing meanwhile). A
// door that sleeps past give_up_at_ms throws instead of waiting for ever.
class DriverIdle : public host::Idle {
 public:
  explicit DriverIdle(host::fake::FakeClock& clock) : clock_(clock) {}
  void wait(int max_ms) override;
  void add_source(int, short) override {}
  void remove_source(int) override {}

  int64_t give_up_at_ms = INT64_MAX;
  bool sleep_until_due = false;
  int waits = 0;
  // What each wait would have slept on the real host, in milliseconds (the
  // fake clock moves by max_ms whatever was due).
  std::vector<int64_t> sleeps;

 private:
  host::fake::FakeClock& clock_;
};

// Nothing on the bus: a FOSSIL session must have no UART model that would
// read the caller's line behind the service's back.
class EmptyBus : public host::Bus {
 public:
  uint8_t inp(uint16_t) override { return 0xFF; }
  void outp(uint16_t, uint8_t) override {}
  void disable() override { enabled_ = false; }
  void enable() override { enabled_ = true; }
  bool interrupts_enabled() override { return enabled_; }
  host::InterruptHandler get_vector(uint8_t) override { return nullptr; }
  void set_vector(uint8_t, host::InterruptHandler) override {}
  uint16_t bios_com_address(int) override { return 0; }
  void service() override {}

 private:
  bool enabled_ = true;
};

// The real session start of a remote caller on whatever services are
// installed: the library reset, the presets of a BBS that hands the door
// its caller on COM1 at 38400 bit/s with no drop file to read (60 minutes,
// the driver given), then `preset`, then kx_open_session. RemoteSession
// runs it on the fake host; the remote benchmarks on the POSIX host with
// lines and drivers of their own.
void start_remote_session(Driver driver, void (*preset)() = nullptr);

class RemoteSession : public Session {
 public:
  static constexpr uint32_t kBaud = 38400;
  using LineWrap = std::function<std::unique_ptr<host::Line>(host::fake::FakeLine&)>;

  explicit RemoteSession(Driver driver, void (*preset)() = nullptr, LineWrap wrap = nullptr);
  ~RemoteSession() override;
  RemoteSession(const RemoteSession&) = delete;
  RemoteSession& operator=(const RemoteSession&) = delete;

  void restart() override;

  // What the caller has received, once the driver has sent what it holds.
  std::string caller_got();

  host::fake::FakeLine line{"COM1 line"};
  DriverIdle idle{fake.clock};

 private:
  // The serial side below the line, made anew by each start.
  struct Drivers {
    host::fake::FakeSerialPorts ports;
    host::FossilService fossil;
    host::PcBus pc_bus;
    EmptyBus empty_bus;
  };

  void start();
  void forget();

  Driver driver_;
  void (*preset_)();
  LineWrap wrap_;
  std::unique_ptr<host::Line> wrapped_;
  std::unique_ptr<Drivers> drivers_;
  std::unique_ptr<host::fake::ScopedServices> services_;
};

}  // namespace harness
