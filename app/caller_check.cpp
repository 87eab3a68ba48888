#include "app/caller_check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <kestrix/kestrix.h>

#include "app/caller_fields.h"
#include "app/deny_list.h"
#include "app/file_places.h"
#include "app/options.h"
#include "app/user_record.h"

namespace tarnwell {

Settings settings;

namespace {

constexpr int kRetrySeconds = 30;
// Between two tries of a locked file: the kernel runs throughout, and the
// door does not spin while the BBS holds its lock.
constexpr uint32_t kRetryPauseMs = 100;
constexpr const char kProgramName[] = "Tarnwell v1.00";
constexpr uint8_t kCouldNotCheck = 1;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kAccessDenied = 5;

struct SettingKey {
  const char* keyword;
  char* setting;
};

// Keys whose values are read rather than kept as text.
struct ValueKey {
  const char* keyword;
  void (*take)(const char* value);
};

// The configuration file's name lives for the whole run.
char config_file_buffer[kSettingSize];

UserRecord record;

// Keeps the denial screen up for the configured seconds, or until the
// caller or the sysop presses a key.
void wait_after_denial() {
  if (settings.denial_wait_seconds <= 0) return;
  kx_flush_input();
  kx_wait_for_key(static_cast<uint32_t>(settings.denial_wait_seconds) * 1000);
}

// The reason is logged and the outcome fixed before the denial screen: a
// hang-up, a signal or a sysop key during the screen or the wait ends the
// door early but still tells the BBS the caller was denied.
void deny(const char* display_file, const char* log_text, uint8_t errorlevel) {
  kx_log_line(log_text);
  kx_choose_outcome(errorlevel, 1);
  if (!show_beside_config(display_file) && !show_beside_config("ALL")) {
    kx_print_formatted("You have been denied access.\r\n");
  }
  wait_after_denial();
  kx_close_session(errorlevel, 1);
}

// Whether a directory entry has the name, whatever it is.
bool something_named(const char* path) {
  dir_info* scan = nullptr;
  if (kx_scan_begin(path, 0, &scan) != KX_SCAN_OK) return false;
  kx_scan_end(scan);
  return true;
}

const char* unreadable_because(const char* path, int error) {
  if (kx_file_busy(error)) return "the BBS kept it locked for 30 seconds";
  if (error == kFileNotFound || error == kPathNotFound) {
    return something_named(path) ? "it is not a plain file (a FIFO or a device)" : "it does not exist";
  }
  if (error == kAccessDenied) return "it is a directory or may not be read";
  return "the system refused it";
}

// A list that cannot be read checks nothing, and the sysop hears of it.
void say_unreadable(const char* key, const char* path, int error) {
  char text[kSettingSize + 160];
  std::snprintf(text, sizeof text, "%s list %s cannot be read: %s; nothing is checked against it", key, path,
                unreadable_because(path, error));
  kx_note_problem(text);
}

// One list against each of the caller's values for it, by the values'
// rule; the first match ends the session.
void check_list(const char* key, const char* list_path, const std::vector<const char*>& values, EntryRule rule,
                const char* display_file, const char* log_text, uint8_t errorlevel) {
  for (const char* value : values) {
    kx_file* list = nullptr;
    if (const int error = open_beside_config(&list, list_path, KX_FILE_TEXT, KX_SHARE_COMPAT); error != 0) {
      if (list_path[0] != '\0') say_unreadable(key, list_path, error);
      return;
    }
    // The kernel step runs between buffers, so a hang-up, the sysop's keys
    // or the caller's time running out are seen on a huge list.
    const bool held = list_holds(list, WantedField(rule, value), kx_poll);
    kx_file_close(list);
    if (held) deny(display_file, log_text, errorlevel);
  }
}

// The user file's fields, or the drop file's; a user file that cannot be
// opened ends the run with errorlevel 1.
CallerFields caller_fields() {
  if (settings.caller_data == CallerData::kDropFile) return fields_from_drop_file();
  kx_file* users = nullptr;
  if (settings.user_file_path[0] == '\0' ||
      open_beside_config(&users, settings.user_file_path, KX_FILE_BINARY, KX_SHARE_DENY_NONE) != 0) {
    kx_print_formatted("\aError Opening User Data File.....Aborting\a");
    kx_log_line("Sfusers.dat Open Error....Program Aborted!");
    kx_close_session(1, 0);
  }
  CallerFields fields = fields_from_user_file(users, record);
  kx_file_close(users);
  return fields;
}

void say_unusable(const char* keyword, const char* value, const char* instead) {
  char text[kSettingSize + 160];
  std::snprintf(text, sizeof text, "configuration: %s %.120s cannot be used; %s", keyword, value, instead);
  kx_note_problem(text);
}

// A misspelt value must not quietly mean the other source: it is said, and
// the user file (the default) is used.
void take_caller_data(const char* value) {
  if (entries_match(value, "DROPFILE")) {
    settings.caller_data = CallerData::kDropFile;
    return;
  }
  settings.caller_data = CallerData::kUserFile;
  if (!entries_match(value, "USERFILE")) {
    say_unusable("CALLERDATA", value, "it is USERFILE or DROPFILE; the user file is used");
  }
}

// Whole seconds, at most kMostDenialWaitSeconds; anything else is said.
void take_denial_wait(const char* value) {
  char* end = nullptr;
  const long seconds = std::strtol(value, &end, 10);
  const bool number = end != value && *end == '\0' && seconds >= 0;
  if (!number) {
    say_unusable("DENIALWAIT", value, "it is a number of seconds; the door does not wait");
    settings.denial_wait_seconds = 0;
    return;
  }
  if (seconds > kMostDenialWaitSeconds) {
    say_unusable("DENIALWAIT", value, "it is at most 60 seconds; the door waits 60");
  }
  settings.denial_wait_seconds = static_cast<int>(seconds > kMostDenialWaitSeconds ? kMostDenialWaitSeconds : seconds);
}

// Help and version answer on standard output and end the run; a bad
// command line is a start-up error with the usage line, never a file name.
void apply_launch_options(const LaunchOptions& options) {
  switch (options.action) {
    case LaunchOptions::Action::kHelp:
      std::fputs(help_text().c_str(), stdout);
      std::exit(0);
    case LaunchOptions::Action::kVersion:
      // The door's own version, and the library's it runs with.
      std::printf("%s (Kestrix %s)\n", kProgramName, kx_version());
      std::exit(0);
    case LaunchOptions::Action::kError: {
      char message[512];
      std::snprintf(message, sizeof message, "%s\n%s\n", options.error.c_str(), usage_text());
      kx_critical_error(message);
    }
    // The sysop's end of a running door's console: no session of its own.
    case LaunchOptions::Action::kAttach:
      std::exit(kx_attach_console(options.attach_target.c_str()));
    case LaunchOptions::Action::kList:
      std::exit(kx_list_consoles());
    case LaunchOptions::Action::kRun:
      break;
  }
  const char* config = options.config_file.empty() ? "TARNWELL.CFG" : options.config_file.c_str();
  if (std::strlen(config) >= sizeof config_file_buffer || options.dropfile.size() >= sizeof kx_control.launch_dropfile ||
      options.line.size() >= sizeof kx_control.launch_line ||
      options.console_socket.size() >= sizeof kx_control.launch_console_socket) {
    char message[512];
    std::snprintf(message, sizeof message, "A path or line on the command line is too long.\n%s\n", usage_text());
    kx_critical_error(message);
  }
  kx_copy_text(config_file_buffer, config, sizeof config_file_buffer);
  kx_copy_text(kx_control.launch_dropfile, options.dropfile.c_str(), sizeof kx_control.launch_dropfile);
  kx_copy_text(kx_control.launch_line, options.line.c_str(), sizeof kx_control.launch_line);
  kx_control.launch_line_socket = options.line_is_socket ? 1 : 0;
  kx_control.launch_node = static_cast<uint16_t>(options.node);
  kx_control.launch_charset = options.charset;
  kx_control.launch_profile = options.profile;
  kx_copy_text(kx_control.launch_console_socket, options.console_socket.c_str(),
               sizeof kx_control.launch_console_socket);
  if (options.local) kx_control.force_local = 1;
}

}  // namespace

void on_config_keyword(const char* keyword, const char* value) {
  const SettingKey keys[] = {
      {"SFUSERDAT", settings.user_file_path},
      {"USERNAMES", settings.name_list_path},
      {"BIRTHDAYS", settings.birthday_list_path},
      {"PHONENUMBERS", settings.phone_list_path},
  };
  for (const SettingKey& key : keys) {
    if (entries_match(keyword, key.keyword)) {
      kx_copy_text(key.setting, value, kSettingSize);
      return;
    }
  }
  const ValueKey value_keys[] = {
      {"CALLERDATA", take_caller_data},
      {"DENIALWAIT", take_denial_wait},
  };
  for (const ValueKey& key : value_keys) {
    if (entries_match(keyword, key.keyword)) {
      key.take(value);
      return;
    }
  }
}

int open_with_retry(kx_file** file, const char* path, uint8_t mode, uint8_t share) {
  const int64_t started = kx_calendar_seconds();
  for (;;) {
    const int error = kx_file_open(path, mode, share, file);
    if (error == 0 || !kx_file_busy(error)) return error;
    if (kx_calendar_seconds() > started + kRetrySeconds) return error;
    kx_sleep(kRetryPauseMs);
  }
}

void run_caller_check(int argc, char** argv) {
  kx_copy_text(kx_control.program_name, kProgramName, sizeof kx_control.program_name);
  // A check that could not run must never let the caller in: a start-up
  // error ends with "could not check", not "checks out fine". The key
  // "CriticalErrorlevel" sets another.
  kx_control.critical_errorlevel = kCouldNotCheck;
  apply_launch_options(parse_options(argc, argv));
  kx_control.config_file_name = config_file_buffer;
  set_config_directory(config_file_buffer);
  kx_control.config_reader = kx_read_config;
  kx_control.config_hook = on_config_keyword;
  kx_open_session();
  kx_control.wipe_local_at_end = 0;

  if (!kx_log_start()) {
    kx_print_formatted("\aLogfile Open Error....Aborting.....\a");
    kx_close_session(1, 0);
  }
  const CallerFields fields = caller_fields();
  kx_print_formatted("\r\n\r\nChecking %s's Status.....", fields.shown_name);
  check_list("PHONENUMBERS", settings.phone_list_path, fields.phones, fields.phone_rule, "NUMBER",
             "**** User denied access due to phone number ****", 2);
  check_list("BIRTHDAYS", settings.birthday_list_path, fields.birth_dates, fields.date_rule, "BIRTHDAY",
             "**** User denied access due to birthdate ****", 3);
  check_list("USERNAMES", settings.name_list_path, fields.names, fields.name_rule, "NAME",
             "**** User denied access due to user name ****", 4);

  kx_print_formatted("Ok!");
  kx_log_line("User checks out fine!");
  kx_close_session(0, 0);
  std::abort();  // the session has ended the process
}

}  // namespace tarnwell
