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
// requests. A telnet client's window rows become the page length. A client
// that answers nothing, neither telnet nor the probe, holds the start up
// for kFirstAnswersMs in all.
//
// Offers: kx_charset_named, kx_profile_named; inside the library
// setup_caller_terminal, begin_probe, finish_probe, wait_on_line.
#pragma once

#include <cstdint>

#include "kestrix/session.h"  // kx_charset_named, kx_profile_named

namespace kestrix {

// Session start, once the port is open: chooses, probes when it must, sets
// the control block's terminal fields, tells the caller's line and leaves a
// note for the log. Nothing happens in a local session.
void setup_caller_terminal();

// What a probe learnt.
struct probe_result {
  bool ansi = false;   // the terminal answered a position request
  bool utf8 = false;   // it drew a two-byte UTF-8 character in one cell
  uint16_t rows = 0;   // its screen size, 0 when not learnt
  uint16_t columns = 0;
};
// A terminal that answers nothing costs this much at the start, once: a
// telnet client's answers and the probe's first question share it.
constexpr int kFirstAnswersMs = 1000;
// Each later question of the probe waits at most this for its answer.
constexpr int kProbeAnswerMs = 1000;
// Late answers are still taken out of the input this long after the probe.
constexpr int kLateAnswerMs = 5000;

// The probe in two steps, so that its first question can wait beside a
// telnet client's negotiation. begin_probe asks where the cursor is (where
// the BBS left it). finish_probe waits for that answer until `deadline_ms`
// (host clock); then, as asked, tests whether the terminal draws UTF-8 and
// how large its screen is, and puts the cursor back with the test
// character erased. A terminal that does not answer the first question is
// sent nothing more than blanks over it.
void begin_probe();
probe_result finish_probe(bool want_charset, bool want_size, int64_t deadline_ms);

// Keeps the port driver reading the caller's line, without the kernel step
// (the caller's keys go to the input buffer), until done() says so (true)
// or until `deadline_ms` (host clock) or carrier goes (false).
bool wait_on_line(bool (*done)(), int64_t deadline_ms);

}  // namespace kestrix
