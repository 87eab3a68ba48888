/*
 * Starts and tears down library sessions for tests by writing the library's global control block
 * and then running the real session start. Each start begins with a full reset, applies its
 * fields, lets the preset override them, and opens the session. A remote start first installs its
 * line, drivers and idle wait as the host's services, and that wait is what moves bytes and fake
 * time while the door runs.
 */
#include "tests/harness/fake_session.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "door/base/library_state.h"
#include "door/com/uart_port.h"
#include "door/scrn/scrn.h"
#include "door/session/library_reset.h"
#include "kestrix/kestrix.h"

namespace harness {
namespace {

// The internal driver's record as at program start; its rings are the
// driver's to keep across opens.
void reset_uart_keeping_rings() {
  // The ring pointers and sizes must be copied out before the assignment below overwrites the
  // whole record; all other fields go back to zero.
  kestrix::uart_port fresh = {};
  fresh.rx_ring = kestrix::uart.rx_ring;
  fresh.rx_size = kestrix::uart.rx_size;
  fresh.tx_ring = kestrix::uart.tx_ring;
  fresh.tx_size = kestrix::uart.tx_size;
  kestrix::uart = fresh;
}

// The configuration reader of a held start: it reads nothing and does not
// call session start back.
void hold_start() {}

}  // namespace

void reset_library() {
  kestrix::reset_library();
  reset_uart_keeping_rings();
}

LocalSession::LocalSession(void (*preset)(), Quiet quiet) : preset_(preset), quiet_(quiet) { start(); }

void LocalSession::restart() { start(); }

void LocalSession::start() {
  reset_library();
  kx_control.force_local = 1;
  if (quiet_ == Quiet::kYes) {
    kx_control.inhibit_flags = KX_INHIBIT_CARRIER_CHECK | KX_INHIBIT_TIME_LIMIT | KX_INHIBIT_LOCAL_KEYBOARD;
  }
  // The preset can override the flags set above, but not the quiet settings below, which are
  // written after the session has opened.
  if (preset_) preset_();
  kx_open_session();
  if (quiet_ == Quiet::kNo) return;
  kx_control.inactivity_seconds = 0;
  kx_control.status_line_on = 0;
  kestrix::next_minute_time = INT64_MAX;  // no minute of the caller's time passes
  phys_setup();
}

LocalSession::~LocalSession() { reset_library(); }

HeldStart::HeldStart(Start start) { restart(start); }

void HeldStart::restart(Start start) {
  reset_library();
  if (start == Start::kNone) return;
  kx_control.config_reader = hold_start;
  kx_open_session();
  kx_control.config_reader = nullptr;  // a door's reader, when a test sets one, is its own
}

HeldStart::~HeldStart() { reset_library(); }

const char* driver_name(Driver driver) { return driver == Driver::kFossil ? "Fossil" : "Uart"; }

void DriverIdle::wait(int max_ms) {
  ++waits;
  // Taken before the drivers run and the clock moves, so it records what was due when the door
  // began to wait.
  const int64_t sleep = sleep_ms(max_ms, clock_.now_ms());
  sleeps.push_back(sleep);
  host::bus().service();
  host::fossil().service();
  const bool until_due = max_ms == host::kUntilDue && sleep_until_due;
  // Time moves at least 1 ms, so a polling door reaches give_up_at_ms in the end: a wait of 5
  // moves 5 ms, a wait of 0 moves 1.
  clock_.advance_ms(until_due ? std::max<int64_t>(sleep, 1) : max_ms > 0 ? max_ms : 1);
  if (clock_.now_ms() > give_up_at_ms) throw std::runtime_error("the door waited for ever");
}

void start_remote_session(Driver driver, void (*preset)()) {
  reset_library();
  kx_control.inhibit_flags = KX_INHIBIT_DROP_FILE;
  kx_control.baud = RemoteSession::kBaud;
  kx_control.port_number = 0;
  kx_control.caller_minutes_left = 60;
  kx_control.caller_ansi = 1;
  kx_control.fossil_disabled = driver == Driver::kUart;
  if (preset) preset();
  kx_open_session();
}

RemoteSession::RemoteSession(Driver driver, void (*preset)(), LineWrap wrap)
    : driver_(driver), preset_(preset), wrap_(std::move(wrap)) {
  start();
}

void RemoteSession::start() {
  drivers_ = std::make_unique<Drivers>();
  if (wrap_) wrapped_ = wrap_(line);
  drivers_->ports.attach(0, wrapped_ ? wrapped_.get() : &line, false);
  host::Services mine;
  mine.serial_ports = &drivers_->ports;
  mine.fossil = &drivers_->fossil;
  mine.bus = driver_ == Driver::kUart ? static_cast<host::Bus*>(&drivers_->pc_bus) : &drivers_->empty_bus;
  mine.idle = &idle;
  services_ = std::make_unique<host::fake::ScopedServices>(mine);
  start_remote_session(driver_, preset_);
}

// The port is closed while its services are still installed, and the services go before the
// drivers they point into.
void RemoteSession::forget() {
  if (kestrix::session_started) kx_port_close();  // an ended session has closed it
  services_.reset();
  reset_library();
  wrapped_.reset();
  drivers_.reset();
}

void RemoteSession::restart() {
  forget();
  line = host::fake::FakeLine{"COM1 line"};
  // Reset field by field, as the clock reference makes DriverIdle unassignable; the fake clock
  // itself runs on.
  idle.give_up_at_ms = INT64_MAX;
  idle.sleep_until_due = false;
  idle.waits = 0;
  idle.sleeps.clear();
  start();
}

RemoteSession::~RemoteSession() { forget(); }

std::string RemoteSession::caller_got() {
  // Gives up after 100 turns of 1 ms, so output held back by the line returns only what has
  // arrived.
  for (int turn = 0; turn < 100 && kestrix::session_started; ++turn) {
    if (kx_port_output_pending() == 0) break;
    idle.wait(1);
  }
  return line.written;
}

}  // namespace harness
