// Kestrix: session start and end, the configuration file, the log and the
// caller's terminal (module session).
//
// kx_open_session starts the session once (two phases around the
// configuration reader); every library operation starts it first when none
// is running, so any of them may be a door's first call. kx_close_session
// ends it: time settled, drop file written back, log closed, line hung up
// when asked, screen restored, port closed, process ended with the
// errorlevel (it returns only when return_on_close is set). Before DTR
// drops, and before the port closes on an ending without hang-up, whichever
// way the session ends, everything the door sent is delivered: the wait
// lasts while the caller keeps taking bytes, however slowly, and gives up
// after 10.5 seconds in which nothing moved or 5 minutes in all. On a pty,
// whose reader's unread bytes the door cannot see, it then lingers for what
// the pty may still hold (at most its capacity, 24 KB, and what the door
// wrote) at 80% of the pace the reader was seen to take bytes while the pty
// was full, after 100 ms, for at most 10.5 seconds; a hang-up ends it at
// once. A pty that never filled is not lingered on.
#ifndef KESTRIX_SESSION_H
#define KESTRIX_SESSION_H

#include <stdbool.h>
#include <stdint.h>

#include "kestrix/linkage.h"

KX_BEGIN_DECLS

void kx_open_session(void);
void kx_close_session(uint8_t errorlevel, uint8_t hang_up);
// Fixes the session's outcome before a last screen or wait: from then on an
// ending the application does not ask for (carrier lost, the time or the
// inactivity limit, the sysop's hang-up, lock-out or return to the BBS, a
// termination signal) still ends the session at once, but with `errorlevel`
// and `hang_up` (a sysop's lock-out still takes the caller's security), and
// the log says what happened in one line before its closing line. A later
// call chooses again; the application's own kx_close_session ends with what
// it passes. Starts the session if needed; the choice lasts until the
// session ends.
void kx_choose_outcome(uint8_t errorlevel, uint8_t hang_up);
// A start-up error the door cannot get past (a bad command line, say):
// the "Critical Error [Kestrix]: " line with `message` (which ends in its
// own "\n" and may add a second line) and the exit with
// critical_errorlevel.
KX_NORETURN void kx_critical_error(const char* message);

// The configuration reader a door puts into config_reader: session start
// calls it; it reads config_file_name, hands each keyword the library does
// not know to config_hook, and calls session start back for its second
// phase.
void kx_read_config(void);

// The log file: a header per session and a time-stamped line per event,
// appended in one write each. kx_log_event writes log_texts[index];
// kx_log_stop writes the closing line with the errorlevel (session end
// calls it). False when the log is off or could not be written.
bool kx_log_start(void);
bool kx_log_line(const char* text);
bool kx_log_event(int index);
void kx_log_stop(uint8_t errorlevel);
// Says a problem the sysop must fix (a list that cannot be read, a key
// value that cannot be used): into the log (kept until it opens), and on
// standard error when the door is tried in a terminal, or when the log
// cannot hold it; never on a remote session's standard error otherwise,
// since a BBS may show that to the caller.
void kx_note_problem(const char* text);

// KX_CHARSET_* for a name ("CP437", "IBM437", "UTF-8", "Detect", "Auto", in
// any case); 0xFF for a name it does not know.
uint8_t kx_charset_named(const char* name);
// KX_PROFILE_* for "PC", "Modern" or "Auto"; 0xFF otherwise.
uint8_t kx_profile_named(const char* name);

KX_END_DECLS

#endif
