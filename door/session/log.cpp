// The log file: the door's record for the sysop, kept from session to
// session. Each session appends a header and one time-stamped line per
// event, in text mode, so every line ends in CR LF on disk.
//
// Principles of operation. The log is tied to the rest of the library only
// through log_event_hook and log_close_hook, and every layer's notes reach
// it through the host's notes (host/notes.h), all set while the log is open
// and clear while it is closed, so the session core runs the same with or
// without a log. Opening is lazy: the first kx_log_line opens it
// when kx_log_start has not, and each later one tries again while it stays
// closed.
//
// Many nodes share one log, so each line (and the header) goes to the file
// in one write on a descriptor opened for appending: the system puts every
// line whole at the end, and a door that is killed leaves a log complete up
// to that moment. With log_node_numbers (the key "LogNodeNumber") each line
// also says which node wrote it.
//
// Texts are written unchanged, never used as formats, except that control
// characters show as ^X: a caller's name or chat reason holding ESC ] 0 ; or
// ESC [ 2J would otherwise run in the sysop's tail -f. Only texts 5, 11 and
// 12 are formats, of the errorlevel, the caller's name and the chat reason.
//
// Offers: kx_log_start, kx_log_line, kx_log_event, kx_log_stop,
// kx_note_problem, and
// log_line_anyway for start-up errors and endings.
#include "door/session/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "door/base/defaults.h"
#include "door/base/library_state.h"
#include "door/session/session.h"
#include "door/util/util.h"
#include "host/clock.h"
#include "host/files.h"
#include "host/host.h"
#include "host/notes.h"
#include "kestrix/control.h"

namespace {

using namespace kestrix;

enum : int {
  kTextExitHook = 13,        // the process ended without the application ending the session
  kTextErrorlevel = 5,       // any other ending
  kTextEnteringDoor = 11,
  kTextChatReason = 12,
  kLastEventText = 11,
  kEventPage = 8,            // followed by the chat reason
  kChatReasonLineLength = 67,
};

int log_handle = -1;  // a files-service handle, -1 while the log is closed
bool write_failure_said = false;
bool open_failure_said = false;  // once per session: kx_log_line tries again on every line
char scratch[256];  // the formatted entering-door and closing lines

// Entries stay null only when no session filled them; fall back rather
// than hand printf a null.
const char* log_text(int index) {
  const char* text = kx_control.log_texts[index];
  return text != nullptr ? text : kLogTextDefaults[index];
}
const char* day_name(int weekday) {
  const char* name = kx_control.day_names[weekday];
  return name != nullptr ? name : kDayNames[weekday];
}
const char* month_name(int month) {
  const char* name = kx_control.month_names[month - 1];
  return name != nullptr ? name : kMonthNames[month - 1];
}

// Texts 5, 11 and 12 are formats an application may replace, each of one
// value; the result is cut to the buffer.
__attribute__((format(printf, 3, 4))) const char* format_into(char* buffer, size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(buffer, size, format, arguments);
  va_end(arguments);
  return buffer;
}

// Control characters as ^X (DEL as ^?), the rest as it is.
void append_shown(std::string& line, const char* text) {
  for (const char* at = text; *at != '\0'; ++at) {
    const auto c = static_cast<unsigned char>(*at);
    if (c < 0x20 || c == 0x7F) {
      line += '^';
      line += static_cast<char>(c ^ 0x40);
    } else {
      line += static_cast<char>(c);
    }
  }
}

// One write, so the line lands whole after whatever other nodes appended.
// A refused write (a full disk, a file-size limit) is said once.
void write_whole(const std::string& bytes) {
  size_t done = 0;
  const int error = host::files().write(log_handle, bytes.data(), bytes.size(), &done);
  if ((error != host::kDosOk || done < bytes.size()) && !write_failure_said) {
    write_failure_said = true;
    // The log cannot hold its own failure.
    char text[sizeof kx_control.log_file_name + 80];
    std::snprintf(text, sizeof text, "the log file %s could not be written (the disk is full or refused it)",
                  kx_control.log_file_name);
    host::say_on_standard_error(text);
  }
}

// The hour takes two columns either way. Two-digit fields are "%.2d" rather
// than "%02.2d": the precision already pads with zeros, and the compiler
// warns that a '0' flag beside it is ignored. The bytes are the same.
// Lines end in CR LF, as the DOS text file the log has always been.
void write_line(const char* text) {
  const host::LocalTime now = host::clock().local_now();
  char stamp[40];
  if (now.hour < 10) {
    std::snprintf(stamp, sizeof stamp, ">  %1.1d:%.2d:%.2d  ", now.hour, now.minute, now.second);
  } else {
    std::snprintf(stamp, sizeof stamp, "> %2.2d:%.2d:%.2d  ", now.hour, now.minute, now.second);
  }
  std::string line = stamp;
  if (log_node_numbers) line += "[Node " + std::to_string(kx_control.node_number) + "] ";
  append_shown(line, text);
  line += "\r\n";
  write_whole(line);
}

void write_header() {
  const host::LocalTime now = host::clock().local_now();
  char header[160];
  std::snprintf(header, sizeof header, "\r\n----------  %s %.2d %s %.2d, ", day_name(now.weekday), now.day,
                month_name(now.month), now.year % 100);
  std::string bytes = header;
  append_shown(bytes, kx_control.program_name);
  bytes += "\r\n";
  write_whole(bytes);
}

int open_log() {
  write_failure_said = false;
  return host::files().open_append(kx_control.log_file_name, &log_handle);
}

const char* open_failure_reason(int error) {
  switch (error) {
    case host::kDosPathNotFound:
    case host::kDosFileNotFound:
      return "its directory does not exist";
    case host::kDosWriteProtected:
      return "the file system is read-only";
    case host::kDosAccessDenied:
      return "access is denied (a read-only file or directory, or not a file)";
    default:
      return "the system refused it";
  }
}

// Said once a session on standard error, since the log cannot hold it
// (in a BBS's session too: nothing else can).
void say_open_failure(int error) {
  host::note_log_unavailable();
  if (open_failure_said) return;
  open_failure_said = true;
  char text[sizeof kx_control.log_file_name + 120];
  std::snprintf(text, sizeof text, "the log file %s cannot be opened: %s", kx_control.log_file_name,
                open_failure_reason(error));
  host::say_on_standard_error(text);
}

void close_log() {
  host::files().close(log_handle);
  log_handle = -1;
}

const char* closing_text(uint8_t errorlevel) {
  if (closing_from_exit_hook) return log_text(kTextExitHook);
  if (exit_reason >= kExitCarrierLost && exit_reason <= kExitDropToBbs) return log_text(exit_reason - 1);
  return format_into(scratch, sizeof scratch, log_text(kTextErrorlevel), errorlevel);
}

}  // namespace

// A second call while the log is open writes no second header.
bool kx_log_start() {
  ensure_session();
  if (kx_control.log_disabled) {
    host::note_log_unavailable();
    return true;
  }
  if (log_handle >= 0) return true;
  if (const int error = open_log(); error != host::kDosOk) {
    say_open_failure(error);
    return false;
  }
  open_failure_said = false;
  write_header();
  write_line(format_into(scratch, sizeof scratch, log_text(kTextEnteringDoor), kx_control.caller_name));
  log_event_hook = kx_log_event;
  log_close_hook = kx_log_stop;
  host::set_note_log(write_line);  // the notes kept since the start come first
  return true;
}

bool kx_log_line(const char* text) {
  ensure_session();
  if (kx_control.log_disabled) return true;
  if (log_handle < 0 && !kx_log_start()) return false;
  write_line(text);
  return true;
}

bool kx_log_event(int index) {
  if (index < 0 || index > kLastEventText) return false;
  kx_log_line(log_text(index));
  if (index == kEventPage) {
    // Its own buffer: opening the log on the way writes through scratch.
    char reason_line[sizeof scratch];
    format_into(reason_line, sizeof reason_line, log_text(kTextChatReason), kx_control.chat_reason);
    reason_line[kChatReasonLineLength] = '\0';
    kx_log_line(reason_line);
  }
  return true;
}

void kx_log_stop(uint8_t errorlevel) {
  if (kx_control.log_disabled || log_handle < 0) return;
  write_line(closing_text(errorlevel));
  close_log();
  log_event_hook = nullptr;
  log_close_hook = nullptr;
  host::set_note_log(nullptr);
  open_failure_said = false;
}

void kx_note_problem(const char* text) {
  if (text != nullptr) host::problem(text);
}

namespace kestrix {

// When the session never got far enough for the application to open the
// log, the line goes in with a header of its own, so the sysop finds it
// where the session would have been.
void log_line_anyway(const char* line) {
  if (kx_control.log_disabled) return;
  if (log_handle >= 0) {
    write_line(line);
    return;
  }
  if (!configuration_done) return;
  if (kx_control.log_file_name[0] == '\0') kx_copy_text(kx_control.log_file_name, "DOOR.LOG", sizeof kx_control.log_file_name);
  if (open_log() != host::kDosOk) return;
  write_header();
  host::set_note_log(write_line);  // what the start said before it failed
  host::set_note_log(nullptr);
  write_line(line);
  close_log();
}

}  // namespace kestrix
