// The caller's terminal: the character set (CP437 or UTF-8) and profile (PC
// terminal or modern terminal) the caller gets, and what the door learns of
// the terminal by asking it.
//
// CP437 stays the library's own encoding everywhere; the choice made here is
// carried out by the caller's line below the port drivers (host/caller_line.h).
// Session start chooses, in this order: the command line (launch_charset,
// launch_profile), then what the application or the configuration file set
// (caller_charset, terminal_profile; keys "CallerCharset" and
// "TerminalProfile"), then the drop file (BBSDEV.DRP line 12), then the
// telnet client's terminal type, and last a probe with cursor position
// requests. A telnet client's window rows become the page length.
//
// Offers: kx_charset_named, kx_profile_named; inside the library
// setup_caller_terminal, probe_caller_terminal, wait_on_line.
#pragma once

#include <cstdint>

#include "kestrix/session.h"  // kx_charset_named, kx_profile_named

namespace kestrix {

// Session start, once the port is open: chooses, probes when it must, sets
// the control block's terminal fields, tells the caller's line and leaves a
// note for the log. Nothing happens in a local session.
void setup_caller_terminal();

// What a probe learnt. Each answer waits at most kProbeAnswerMs.
struct probe_result {
  bool ansi = false;   // the terminal answered a position request
  bool utf8 = false;   // it drew a two-byte UTF-8 character in one cell
  uint16_t rows = 0;   // its screen size, 0 when not learnt
  uint16_t columns = 0;
};
constexpr int kProbeAnswerMs = 1000;
// Late answers are still taken out of the input this long after the probe.
constexpr int kLateAnswerMs = 5000;
// Asks the caller's terminal; `want_size` adds the size probe. The probe's
// traces are erased; a terminal that does not answer the first request is
// sent nothing more.
probe_result probe_caller_terminal(bool want_size);

// Keeps the port driver reading the caller's line, without the kernel step
// (the caller's keys go to the input buffer), until done() says so (true)
// or for timeout_ms or until carrier goes (false).
bool wait_on_line(bool (*done)(), int timeout_ms);

}  // namespace kestrix
