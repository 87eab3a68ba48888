// Tarnwell, the caller checker: compares the caller's phone number, birth
// date and user name with three deny lists and tells the BBS the outcome
// through the errorlevel.
//
//   0 the caller checks out fine          2 phone number denied (hang-up)
//   1 the log or the user file failed     3 birth date denied (hang-up)
//                                         4 user name denied (hang-up)
#pragma once

#include <cstdint>

#include <kestrix/kestrix.h>

namespace tarnwell {

constexpr int kSettingSize = 257;  // a path of at most 256 characters and a NUL

// Where the compared fields come from ("CALLERDATA", see caller_fields.h).
enum class CallerData : uint8_t { kUserFile, kDropFile };

// The longest "DENIALWAIT" the checker keeps a denied caller waiting.
constexpr int kMostDenialWaitSeconds = 60;

// The keys the checker adds to the library's configuration file.
struct Settings {
  char user_file_path[kSettingSize];
  char name_list_path[kSettingSize];
  char birthday_list_path[kSettingSize];
  char phone_list_path[kSettingSize];
  CallerData caller_data;
  // Seconds the denial screen stays before the door ends (a key ends the
  // wait sooner), for BBSes that clear the screen the moment a door exits;
  // 0 = none.
  int denial_wait_seconds;
};
extern Settings settings;

// The configuration hook: the keyword arrives upper-cased, the value trimmed.
void on_config_keyword(const char* keyword, const char* value);

// Opens a file, retrying for up to 30 seconds (running the kernel step and
// sleeping 100 ms between tries) while access is denied; any
// other failure returns at once. Returns the DOS error code, 0 on success
// with the handle in *file (null otherwise). `mode` is KX_FILE_TEXT or
// KX_FILE_BINARY, `share` a KX_SHARE_ mode.
int open_with_retry(kx_file** file, const char* path, uint8_t mode, uint8_t share);

// The whole program; does not return (the session ends the process).
[[noreturn]] void run_caller_check(int argc, char** argv);

}  // namespace tarnwell
