// Inside the configuration reader: the state its files share and the steps
// kx_read_config is made of. Not for applications; tests and the fuzz
// target use the steps to reach one of them without the others.
//
// The reader works in three steps around session start's second phase:
//   read_config_file     the file, line by line, each keyword dispatched
//                        (config_keywords.cpp) or handed to config_hook;
//   (session start)      called back by kx_read_config;
//   apply_deferred_config  the values that session start would otherwise
//                        overwrite (paging hours, inactivity limit, names,
//                        page duration, door directory).
//
// Offers:
//   config_deferred, reset_config_state
//   split_config_line, read_config_file, apply_deferred_config
//   apply_config_keyword (the keyword table), apply_extra_keyword
//   custom_file, open_custom_drop_file, find_custom_drop_file,
//   take_custom_line (the custom drop file)
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/stream.h"
#include "kestrix/control.h"

namespace kestrix {

// Values read from the file that are applied only after session start,
// each with a flag that says it was given. Cleared at the start of each
// read, so a second session does not inherit the last file's values.
struct deferred_config_values {
  int today = 0;  // day of the week the paging-hours line must name, 0 = Sunday

  bool paging_given = false;
  uint16_t page_start_minute = 0;
  uint16_t page_end_minute = 0;

  uint16_t inactivity_seconds = 0;  // 0 = leave session start's limit

  bool sysop_name_given = false;
  char sysop_name[40] = {};  // 39 characters, as operator_name holds
  bool system_name_given = false;
  char system_name[40] = {};  // 39 characters, as board_name holds

  bool page_duration_given = false;
  uint8_t page_duration = 0;

  bool door_dir_given = false;  // door_dir and start_dir are set

  // A path too long for its field ("BBSDir", "LogFileName"): cut short it
  // would name another place, so the start is refused with this message.
  char refusal[160] = {};
};
extern deferred_config_values config_deferred;

// Clears the deferred values and closes a custom drop file left open; takes
// today's day of the week from the host clock.
void reset_config_state();

// Room for one piece of a configuration line: 256 characters and a NUL.
constexpr size_t kConfigLineSize = 257;
constexpr size_t kKeywordSize = KX_TABLE_ENTRY_SIZE;  // 32 significant characters

// Splits one piece of a line in place: ends it at CR, LF or ';', upper-cases
// the first 32 characters of the keyword into `keyword` and points *value at
// the trimmed rest. False for a line with no keyword (blank or comment).
bool split_config_line(char* line, char (&keyword)[kKeywordSize], const char** value);

// Reads the file (or the bare name after the last '\', '/' or ':'), turns
// both keyword tables to upper case and dispatches every line. False, with
// last_error 4, when neither name opens. Does not touch the custom file.
bool read_config_file(const char* name);

// Carries out keyword `index` (0-46) with its value.
void apply_config_keyword(int index, const char* value);
// Carries out a keyword outside the table (config_extra_keywords.cpp);
// false when `keyword` (upper case) is none of them.
bool apply_extra_keyword(const char* keyword, const char* value);

void apply_deferred_config();

// The open custom drop file; not open when none was found.
host::Stream& custom_file();
// "CustomFileName": looks the name up where drop files are looked for and
// opens it.
void find_custom_drop_file(const char* name);
// Opens the custom drop file found at `path` and sets the caller defaults of
// a custom drop file; false (nothing changed) when it cannot be opened.
bool open_custom_drop_file(const char* path);
// "CustomFileLine": takes the next line of the custom file as `kind`.
void take_custom_line(const char* kind);

}  // namespace kestrix
