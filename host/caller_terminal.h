// The caller's terminal: what the door chose for it and what the line has
// learnt of it.
//
// One caller per process, so this is one record, like the BIOS data area:
// the door writes its choices (character set, profile, whether cursor
// position reports are being collected) and reads the reports; the caller's
// line (caller_line.h) applies the choices to every byte that passes and
// fills in the reports; a telnet line adds what the client said of its
// window and type. Nothing here does I/O.
#pragma once

#include <cstdint>

#include "host/output_translator.h"

namespace host {

struct CallerTerminal {
  // The door's choices. CP437 on a PC terminal passes bytes as they are.
  CallerCharset charset = CallerCharset::kCp437;
  TerminalProfile profile = TerminalProfile::kPc;
  // The terminal takes ANSI sequences and is no AVATAR terminal (whose form
  // feed also sets its colour): a form feed may go as an ANSI clear.
  bool ansi = false;

  // Until this time (host clock milliseconds), cursor position reports
  // (ESC [ row ; column R) are taken out of the caller's input and kept
  // below; 0 when they are not.
  int64_t collect_reports_until_ms = 0;
  uint32_t position_reports = 0;  // reports taken so far
  uint16_t report_row = 0;        // the last one, 1-based
  uint16_t report_column = 0;

  // Telnet's reports; 0 and empty when the client told nothing (or the line
  // does not speak telnet).
  bool telnet = false;
  uint16_t window_columns = 0;
  uint16_t window_rows = 0;
  char terminal_type[41] = "";
  uint32_t telnet_reports = 0;  // goes up with every report
  // No answer to our window-size and terminal-type requests is outstanding.
  bool telnet_settled = false;
};

CallerTerminal& caller_terminal();

// Back to the record's first state (tests, and a fresh session).
void reset_caller_terminal();

}  // namespace host
