// Definitions of the library variables, with their initial values.
#include "door/base/library_state.h"

#include <cstring>
#include <new>

#include "host/notes.h"

namespace kestrix {

uint8_t session_started = 0;
uint8_t config_reading = 0;
uint8_t config_recall = 0;
// Starts at 1, unlike the flags around it, so a reset has to put back 1 and not zero.
uint8_t exit_hook_pending = 1;
uint8_t closing_from_exit_hook = 0;
uint8_t exit_reason = kExitNone;
uint8_t configuration_done = 0;
uint8_t outcome_chosen = 0;
uint8_t chosen_errorlevel = 0;
uint8_t chosen_hang_up = 0;

log_event_fn log_event_hook = nullptr;
log_close_fn log_close_hook = nullptr;

uint32_t locked_rate = kNoLockedRate;
uint8_t port_override = kNoPortOverride;

int32_t node_from_config = kNoConfigNode;
char start_dir[kStartDirSize] = {};
uint8_t config_file_read = 0;
uint8_t log_node_numbers = 0;
char door_dir[kDoorDirSize] = {};
char personality_name[kPersonalityNameSize] = {};
personality_selector_fn personality_selector = nullptr;

int64_t session_start_time = 0;
uint32_t start_baud = 0;
int16_t start_minutes_left = 0;

char found_drop_file[kFoundPathSize] = {};
char found_drop_dir[kFoundPathSize] = {};
// Owned here: null until allocate_saved_lines succeeds, and null again after release_saved_lines.
saved_line* saved_lines = nullptr;

char dropfile_line[kDropfileLineSize] = {};
char caller_charset[kCallerCharsetSize] = {};

char stop_pause_request = 0;
int64_t last_activity_time = 0;
int64_t next_minute_time = 0;
uint8_t sysop_shell_active = 0;

// A repeated call keeps the existing block and its contents and still returns true. When memory
// runs out the result is false, not an exception, and saved_lines stays null.
bool allocate_saved_lines() {
  if (saved_lines != nullptr) return true;
  saved_lines = new (std::nothrow) saved_line[kSavedLineCount];
  if (saved_lines == nullptr) return false;
  // The array form of new leaves plain data unset, so the lines are cleared here. The byte count
  // holds only while one saved_line takes kSavedLineSize bytes.
  std::memset(saved_lines, 0, kSavedLineCount * kSavedLineSize);
  return true;
}

void release_saved_lines() {
  // Deleting null does nothing, so this may run twice or before any allocation.
  delete[] saved_lines;
  // Without this, the next allocate_saved_lines would take the freed block for a live one and
  // return true.
  saved_lines = nullptr;
}

// Each variable back to its initial value above.
void reset_library_state() {
  session_started = 0;
  config_reading = 0;
  config_recall = 0;
  exit_hook_pending = 1;
  closing_from_exit_hook = 0;
  exit_reason = kExitNone;
  configuration_done = 0;
  outcome_chosen = 0;
  chosen_errorlevel = 0;
  chosen_hang_up = 0;
  log_event_hook = nullptr;
  log_close_hook = nullptr;
  locked_rate = kNoLockedRate;
  port_override = kNoPortOverride;
  node_from_config = kNoConfigNode;
  // Ending a text at its first byte makes it read as empty; the bytes after it keep their old
  // values.
  start_dir[0] = '\0';
  door_dir[0] = '\0';
  personality_name[0] = '\0';
  personality_selector = nullptr;
  session_start_time = 0;
  start_baud = 0;
  start_minutes_left = 0;
  found_drop_file[0] = '\0';
  found_drop_dir[0] = '\0';
  // Frees the block, so pointers into it end here and allocate_saved_lines must run again before
  // further use.
  release_saved_lines();
  dropfile_line[0] = '\0';
  caller_charset[0] = '\0';
  host::reset_notes();
  stop_pause_request = 0;
  last_activity_time = 0;
  next_minute_time = 0;
  sysop_shell_active = 0;
}

}  // namespace kestrix
