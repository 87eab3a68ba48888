// The configuration-file reader: kx_read_config, which an application puts
// into config_reader and session start calls in its first phase.
//
// Principles of operation. The reader reads the file with config_reading
// set, so that nothing it calls (the application's hook, the colour parser,
// the drop-file search) starts the session under it. It then calls session
// start back with config_recall set, which runs the second phase (drop file,
// defaults, port, screen), and afterwards applies the values that the second
// phase would otherwise overwrite with its own defaults.
//
// Offers: kx_read_config, configured_sysop_name, configured_system_name,
// and the steps of config_internal.h (reset_config_state,
// split_config_line, read_config_file, apply_deferred_config).
#include <cstdio>
#include <cstring>

#include "door/base/fatal.h"
#include "door/base/library_state.h"
#include "door/session/config.h"
#include "door/session/config_internal.h"
#include "door/session/session.h"
#include "door/session/caller_terminal.h"
#include "door/util/util.h"
#include "host/clock.h"
#include "host/files.h"
#include "host/host.h"
#include "host/notes.h"
#include "host/stream.h"

namespace kestrix {

deferred_config_values config_deferred;

namespace {

constexpr char kDefaultConfigName[] = "door.cfg";

bool is_blank(char c) { return c == ' ' || c == '\t'; }
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Upper-cases a table entry in place. The 33rd byte is forced to NUL, so an
// application's entry that filled all 33 bytes still compares as a string.
void upper_case_entry(char (&entry)[KX_TABLE_ENTRY_SIZE]) {
  entry[KX_TABLE_ENTRY_SIZE - 1] = '\0';
  for (char& c : entry) c = ascii_upper(c);
}

// The file name without its directory: the part after the last '\', ':' or
// '/' (a sysop on Linux writes either separator); null when there is none.
const char* bare_name(const char* name) {
  const char* bare = nullptr;
  for (const char* at = name; *at != '\0'; ++at)
    if (*at == '\\' || *at == ':' || *at == '/') bare = at + 1;
  return bare;
}

int keyword_number(const char* keyword) {
  for (int i = 0; i < KX_CONFIG_KEYWORD_COUNT; ++i)
    if (std::strcmp(keyword, kx_control.config_keywords[i]) == 0) return i;
  return -1;
}

// Changes to door_dir: its drive first when it names one, then the
// directory. Failures leave the door where it is; session end's return to
// start_dir is then harmless.
void enter_door_dir() {
  host::Files& files = host::files();
  const char letter = ascii_upper(door_dir[0]);
  if (letter >= 'A' && letter <= 'Z' && door_dir[1] == ':') files.set_drive(static_cast<uint8_t>(letter - 'A'));
  files.change_directory(door_dir);
}

}  // namespace

void reset_config_state() {
  config_deferred = deferred_config_values{};
  config_deferred.today = host::clock().local_now().weekday;
  config_file_read = 0;
  log_node_numbers = 0;
  custom_file().close();
}

bool split_config_line(char* line, char (&keyword)[kKeywordSize], const char** value) {
  line[std::strcspn(line, "\r\n;")] = '\0';
  char* at = line;
  while (is_blank(*at)) ++at;
  if (*at == '\0') return false;

  size_t length = 0;
  for (; *at != '\0' && !is_blank(*at); ++at)
    if (length < kKeywordSize - 1) keyword[length++] = ascii_upper(*at);
  keyword[length] = '\0';

  while (is_blank(*at)) ++at;
  char* end = at + std::strlen(at);
  while (end > at && is_blank(end[-1])) --end;
  *end = '\0';
  *value = at;
  return true;
}

bool read_config_file(const char* name) {
  host::Stream file;
  if (file.open(name, host::StreamOpen::kRead, host::StreamMode::kText) != host::kDosOk) {
    const char* bare = bare_name(name);
    if (bare == nullptr || file.open(bare, host::StreamOpen::kRead, host::StreamMode::kText) != host::kDosOk) {
      kx_control.last_error = KX_ERR_FILE_NOT_FOUND;
      return false;
    }
  }

  config_file_read = 1;
  for (auto& entry : kx_control.config_keywords) upper_case_entry(entry);
  for (auto& entry : kx_control.custom_line_kinds) upper_case_entry(entry);

  // A line longer than one piece goes on as the next line, as it always did.
  char line[kConfigLineSize];
  while (file.read_line(line, sizeof line)) {
    char keyword[kKeywordSize];
    const char* value = nullptr;
    if (!split_config_line(line, keyword, &value)) continue;
    const int index = keyword_number(keyword);
    if (index >= 0) {
      apply_config_keyword(index, value);
    } else if (!apply_extra_keyword(keyword, value) && kx_control.config_hook != nullptr) {
      kx_control.config_hook(keyword, value);
    }
  }
  return true;
}

void apply_deferred_config() {
  const deferred_config_values& given = config_deferred;
  if (given.paging_given) {
    kx_control.page_start_minute = given.page_start_minute;
    kx_control.page_end_minute = given.page_end_minute;
  }
  if (given.inactivity_seconds != 0) kx_control.inactivity_seconds = given.inactivity_seconds;
  if (given.sysop_name_given) kx_copy_text(kx_control.operator_name, given.sysop_name, sizeof kx_control.operator_name);
  if (given.system_name_given) kx_copy_text(kx_control.board_name, given.system_name, sizeof kx_control.board_name);
  if (given.page_duration_given) kx_control.page_duration = given.page_duration;
  if (given.door_dir_given) enter_door_dir();
}

const char* configured_sysop_name() {
  return config_deferred.sysop_name_given ? config_deferred.sysop_name : nullptr;
}

const char* configured_system_name() {
  return config_deferred.system_name_given ? config_deferred.system_name : nullptr;
}

}  // namespace kestrix

void kx_read_config() {
  using namespace kestrix;
  config_reading = 1;
  reset_config_state();
  const char* name = kx_control.config_file_name != nullptr ? kx_control.config_file_name : kDefaultConfigName;
  // The door goes on with the defaults, but a sysop who mistyped the name
  // must be able to see why none of the settings took.
  if (!read_config_file(name)) {
    char text[320];
    std::snprintf(text, sizeof text, "configuration file %s not found; going on without it", name);
    host::problem(text);
  }
  custom_file().close();
  config_reading = 0;
  if (config_deferred.refusal[0] != '\0') {
    // The log may be the path that was refused: say it on standard error only.
    kx_control.log_disabled = 1;
    fatal_start_error(config_deferred.refusal);
  }

  config_recall = 1;
  kx_open_session();
  config_recall = 0;

  apply_deferred_config();
}
