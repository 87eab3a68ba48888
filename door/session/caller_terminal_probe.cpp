// The terminal probe: cursor position requests (ESC [ 6 n) that tell
// whether the caller's terminal does ANSI, whether it decodes UTF-8 and how
// large its screen is.
//
// The answers never reach the door's input: the caller's line takes them
// out while host::caller_terminal() asks it to, until some seconds after
// the probe, so that an answer that comes late is taken too. Each request
// waits a bounded time. The probe starts where the BBS left the cursor and
// leaves it there, with nothing of its own on the screen, whatever the
// terminal made of the test character (a BBS that converts the door's code
// page 437 for a UTF-8 caller shows it as two glyphs).
//
// The probe runs inside session start, before the application has its log
// open, so it does not run the kernel step (which could end the session
// there): it keeps the port driver reading the line and moves the caller's
// other keys into the input buffer, as the kernel would.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "door/com/com.h"
#include "door/plat/plat.h"
#include "door/session/caller_terminal.h"
#include "door/term/input_buffer.h"
#include "host/caller_terminal.h"
#include "host/clock.h"
#include "host/host.h"
#include "host/idle.h"
#include "kestrix/control.h"

namespace kestrix {
namespace {

// The test character takes two cells where the terminal does not decode
// UTF-8: up to this column they stay clear of an 80-column screen's last,
// where it could wrap.
constexpr uint16_t kLastTestColumn = 78;

void send_to_caller(const char* text) {
  kx_port_send_block(reinterpret_cast<const uint8_t*>(text), static_cast<int16_t>(std::strlen(text)));
}

uint32_t reports_seen;
bool new_report() { return host::caller_terminal().position_reports != reports_seen; }

void expect_report() { reports_seen = host::caller_terminal().position_reports; }

// Sends the request and waits for an answer; false at the time-out.
bool request(const char* text) {
  expect_report();
  send_to_caller(text);
  return wait_on_line(new_report, host::clock().now_ms() + kProbeAnswerMs);
}

}  // namespace

bool wait_on_line(bool (*done)(), int64_t deadline_ms) {
  for (;;) {
    // A driver reads the line only once its own buffer is empty.
    while (kx_port_input_waiting() != 0) input_buffer_put(kx_port_read_byte(), kKeyFromCaller);
    if (done()) return true;
    if (host::clock().now_ms() >= deadline_ms || kx_port_carrier() == 0) return false;
    host::idle().due_at(deadline_ms);
    release_time_slice();
  }
}

void begin_probe() {
  host::caller_terminal().collect_reports_until_ms = std::numeric_limits<int64_t>::max();
  expect_report();
  send_to_caller("\x1b[6n");
}

probe_result finish_probe(bool want_charset, bool want_size, int64_t deadline_ms) {
  host::CallerTerminal& terminal = host::caller_terminal();
  probe_result result;
  if (wait_on_line(new_report, deadline_ms)) {
    result.ansi = true;
    const uint16_t row = terminal.report_row;
    const uint16_t column = terminal.report_column;
    // Where the test character goes and the cursor is left: where the BBS
    // left it, or the line's start when it could wrap from there.
    const uint16_t test_column = column <= kLastTestColumn ? column : 1;
    if (want_charset) {
      // "é" as UTF-8: one cell on a terminal that decodes it, two elsewhere.
      const char* test = test_column == column ? "\xc3\xa9\x1b[6n" : "\r\xc3\xa9\x1b[6n";
      if (request(test)) result.utf8 = terminal.report_row == row && terminal.report_column == test_column + 1;
    }
    if (want_size && request("\x1b[999;999H\x1b[6n")) {
      result.rows = terminal.report_row;
      result.columns = terminal.report_column;
    }
    if (want_charset || want_size) {
      char back[32];
      std::snprintf(back, sizeof back, "\x1b[%u;%uH%s", static_cast<unsigned>(row),
                    static_cast<unsigned>(want_charset ? test_column : column), want_charset ? "\x1b[K" : "");
      send_to_caller(back);
    }
  } else {
    // A terminal without ANSI showed the request as text, "[6n" after what
    // it makes of ESC: blank it, and send it nothing more.
    send_to_caller("\b\b\b\b    \b\b\b\b");
  }
  terminal.collect_reports_until_ms = host::clock().now_ms() + kLateAnswerMs;
  return result;
}

}  // namespace kestrix
