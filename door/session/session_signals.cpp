// How a termination signal (SIGTERM, SIGHUP, SIGINT) ends the door. The
// host notes the signal and, where the door can end properly (an idle wait,
// the keyboard poll), calls end_session_for_signal, registered from the
// first moment of a session:
//   - before the configuration has been read there is no log to tell: one
//     line on standard error, and the process ends with 128 + the signal;
//   - after it, the log says which signal ended the door (with a header of
//     its own while the application has not opened it, as during the
//     terminal probe);
//   - once the session is far enough to end properly (its exit hook is
//     registered) it ends through kx_close_session: with the chosen outcome
//     when the application chose one, else with 128 + the signal, the drop
//     file written back and "Exiting door" as the log's closing line.
#include <cstdio>

#include "door/base/library_state.h"
#include "door/session/log.h"
#include "door/session/session.h"
#include "host/host.h"
#include "host/notes.h"
#include "host/process.h"
#include "kestrix/control.h"

namespace kestrix {

void end_session_for_signal(int signo) {
  const int signalled_exit_code = 128 + signo;
  const char* name = host::termination_signal_name(signo);
  char text[96];
  if (!configuration_done) {
    std::snprintf(text, sizeof text, "ended by %s before the configuration was read", name);
    host::say_on_standard_error(text);
    host::process().exit(signalled_exit_code);
  }
  std::snprintf(text, sizeof text, outcome_chosen ? "Ended by %s after the door chose its outcome" : "Ended by %s",
                name);
  log_line_anyway(text);
  if (session_started && !exit_hook_pending) {
    if (outcome_chosen) kx_close_session(chosen_errorlevel, chosen_hang_up);
    // The process ends with the signal's code, as the exit list's session
    // end does, with its closing line.
    closing_from_exit_hook = 1;
    kx_close_session(static_cast<uint8_t>(signalled_exit_code), 0);
  }
  host::process().exit(signalled_exit_code);
}

}  // namespace kestrix
