// Notes: what the door says to the sysop of its own accord, from any layer:
// the caller's line it took, a drop file it refused, a list it could not
// read, a setting it could not use.
//
// Principles of operation. A BBS may show a door's standard error to the
// caller (one reads it from a pipe and sends it on, another gives the door
// the caller's pty as all three streams), so where a note goes depends on
// who started the door:
//   - a door started by a BBS (a remote session) writes its notes to the log
//     only; a problem the sysop must fix reaches standard error only when
//     the log itself cannot hold it (it cannot be opened, or is disabled);
//   - a door tried in a terminal (a local session) writes every note to the
//     log and to standard error.
// Until the session knows which it is, and until the log is open, notes are
// kept in order and go out once it is known. On standard error each note is
// one clean line, "Kestrix: " and the text with control characters shown as
// ^X; while the console draws on the terminal those lines wait until it
// gives the terminal back, so they never land inside its screen.
//
// The session points the notes at the log (set_note_log) while it is open;
// nothing here knows the log, so every layer may note.
//
// Offers: note, problem, set_note_audience, set_note_log,
// note_log_unavailable, say_on_standard_error, hold_note_lines,
// release_unheard_problems, reset_notes.
#pragma once

#include <string_view>

namespace host {

// Who reads the notes' standard error.
enum class NoteAudience {
  kUndecided,  // the session has not said yet: notes are kept
  kTerminal,   // a sysop trying the door in a terminal
  kBbs,        // a BBS, which may pass standard error on to the caller
};

// Something the sysop may want to know.
void note(std::string_view text);
// Something the sysop must fix.
void problem(std::string_view text);

void set_note_audience(NoteAudience audience);
// The log's line writer while the log is open, null while it is closed.
// Pointing at an open log writes the notes kept so far into it.
void set_note_log(void (*write_line)(const char* text));
// The log cannot be opened (or logging is off): the problems kept so far,
// and later ones, have nowhere but standard error.
void note_log_unavailable();
// One clean line on standard error whoever reads it: for what nothing else
// can hold (the log itself failing).
void say_on_standard_error(std::string_view text);

// The console draws on the terminal behind standard error (true) or has
// given it back (false, which writes the lines that waited).
void hold_note_lines(bool holding);

// The session ends: problems that reached neither the log nor standard
// error (a door that never opened its log) go to standard error.
void release_unheard_problems();

// Back to the state of a process that has said nothing (tests).
void reset_notes();

}  // namespace host
