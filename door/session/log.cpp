// The log file: the door's record for the sysop, kept from session to
// session. Each session appends a header and one time-stamped line per
// event, in text mode, so every line ends in CR LF on disk.
//
// Principles of operation. The log is tied to the rest of the library only
// through log_event_hook and log_close_hook, set while the log is open and
// clear while it is closed, so the session core runs the same with or
// without a log. Opening is lazy: the first kx_log_line opens it when
// kx_log_start has not, and each later one tries again while it stays
// closed. Every line is flushed as it is written, so a door that is killed
// leaves a log that is complete up to that moment.
//
// Texts are written as they are, never used as formats; only texts 5, 11
// and 12 are formats, of the errorlevel, the caller's name and the chat
// reason.
//
// Offers: kx_log_start, kx_log_line, kx_log_event, kx_log_stop.
#include "door/session/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "door/base/control_block.h"
#include "door/base/defaults.h"
#include "door/base/library_state.h"
#include "door/session/session.h"
#include "host/clock.h"
#include "host/host.h"
#include "host/stream.h"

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

host::Stream log_file;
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

// The hour takes two columns either way. Two-digit fields are "%.2d" rather
// than "%02.2d": the precision already pads with zeros, and the compiler
// warns that a '0' flag beside it is ignored. The bytes are the same.
void write_line(const char* text) {
  const host::LocalTime now = host::clock().local_now();
  if (now.hour < 10) {
    log_file.print(">  %1.1d:%.2d:%.2d  ", now.hour, now.minute, now.second);
  } else {
    log_file.print("> %2.2d:%.2d:%.2d  ", now.hour, now.minute, now.second);
  }
  log_file.put_string(text);
  log_file.put_string("\n");
  log_file.flush();
}

void write_header() {
  const host::LocalTime now = host::clock().local_now();
  log_file.print("\n----------  %s %.2d %s %.2d, %s\n", day_name(now.weekday), now.day, month_name(now.month),
                 now.year % 100, kx_control.program_name);
  log_file.flush();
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
  if (kx_control.log_disabled) return true;
  if (log_file.is_open()) return true;
  if (log_file.open(kx_control.log_file_name, host::StreamOpen::kAppend, host::StreamMode::kText) != host::kDosOk)
    return false;
  write_header();
  write_line(format_into(scratch, sizeof scratch, log_text(kTextEnteringDoor), kx_control.caller_name));
  for (size_t i = 0; start_note(i) != nullptr; ++i) write_line(start_note(i));
  clear_start_notes();
  log_event_hook = kx_log_event;
  log_close_hook = kx_log_stop;
  return true;
}

bool kx_log_line(const char* text) {
  ensure_session();
  if (kx_control.log_disabled) return true;
  if (!log_file.is_open() && !kx_log_start()) return false;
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
  if (kx_control.log_disabled || !log_file.is_open()) return;
  write_line(closing_text(errorlevel));
  log_file.close();
  log_event_hook = nullptr;
  log_close_hook = nullptr;
}
