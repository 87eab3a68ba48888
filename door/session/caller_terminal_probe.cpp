// The terminal probe: cursor position requests (ESC [ 6 n) that tell
// whether the caller's terminal does ANSI, whether it decodes UTF-8 and how
// large its screen is.
//
// The answers never reach the door's input: the caller's line takes them
// out while host::caller_terminal() asks it to, until some seconds after
// the probe, so that an answer that comes late is taken too. Each request
// waits a bounded time. The probe runs inside session start, before the
// application has its log open, so it does not run the kernel step (which
// could end the session there): it keeps the port driver reading the line
// and moves the caller's other keys into the input buffer, as the kernel
// would.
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
#include "kestrix/control.h"

namespace kestrix {
namespace {

void send_to_caller(const char* text) {
  kx_port_send_block(reinterpret_cast<const uint8_t*>(text), static_cast<int16_t>(std::strlen(text)));
}

uint32_t reports_seen;
bool new_report() { return host::caller_terminal().position_reports != reports_seen; }

// Sends the request and waits for an answer; false at the time-out.
bool request(const char* text) {
  reports_seen = host::caller_terminal().position_reports;
  send_to_caller(text);
  return wait_on_line(new_report, kProbeAnswerMs);
}

}  // namespace

bool wait_on_line(bool (*done)(), int timeout_ms) {
  const int64_t deadline = host::clock().now_ms() + timeout_ms;
  for (;;) {
    // A driver reads the line only once its own buffer is empty.
    while (kx_port_input_waiting() != 0) input_buffer_put(kx_port_read_byte(), kKeyFromCaller);
    if (done()) return true;
    if (host::clock().now_ms() >= deadline || kx_port_carrier() == 0) return false;
    kestrix::release_time_slice();
  }
}

probe_result probe_caller_terminal(bool want_size) {
  host::CallerTerminal& terminal = host::caller_terminal();
  terminal.collect_reports_until_ms = std::numeric_limits<int64_t>::max();
  probe_result result;
  // From the start of the line, so that the test character below cannot
  // wrap.
  if (request("\r\x1b[6n")) {
    result.ansi = true;
    const uint16_t row = terminal.report_row;
    const uint16_t column = terminal.report_column;
    // "é" as UTF-8: one cell on a terminal that decodes it, two elsewhere.
    if (request("\xc3\xa9\x1b[6n")) result.utf8 = terminal.report_column == column + 1;
    if (want_size && request("\x1b[999;999H\x1b[6n")) {
      result.rows = terminal.report_row;
      result.columns = terminal.report_column;
    }
    // Back where the probe began, with its test character gone.
    char back[32];
    std::snprintf(back, sizeof back, "\x1b[%u;%uH\x1b[K", static_cast<unsigned>(row), static_cast<unsigned>(column));
    send_to_caller(back);
  } else {
    // A terminal without ANSI showed the request as text: blank it, and
    // send it nothing more.
    send_to_caller("\r      \r");
  }
  terminal.collect_reports_until_ms = host::clock().now_ms() + kLateAnswerMs;
  return result;
}

}  // namespace kestrix
