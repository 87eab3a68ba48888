// Library variables: the session state that several modules share but that
// an application never touches, so it lives outside kx_control.
//
// Each variable names the module that sets it and the modules that read it.
// All are of static storage; those without a stated initial value start at
// zero, null or empty. Calendar times are whole seconds as the host clock
// gives them (host::Clock::seconds()), kept in 64 bits so they do not wrap
// in 2038.
//
// Offers:
//   session flags        session_started, config_reading, config_recall,
//                        configuration_done, exit_hook_pending,
//                        closing_from_exit_hook, exit_reason
//   chosen outcome       outcome_chosen, chosen_errorlevel, chosen_hang_up
//   log entry points     log_event_hook, log_close_hook
//   serial overrides     locked_rate, port_override
//   configuration        node_from_config, config_file_read, log_node_numbers,
//                        start_dir, door_dir,
//                        personality_name, personality_selector
//   session figures      session_start_time, start_baud, start_minutes_left
//   drop file            found_drop_file, found_drop_dir, dropfile_line,
//                        caller_charset, saved_lines
//                        (allocate_saved_lines, release_saved_lines)
//   kernel               stop_pause_request, last_activity_time,
//                        next_minute_time, sysop_shell_active
//   reset                reset_library_state
#pragma once

#include <cstddef>
#include <cstdint>


namespace kestrix {

// --- Session flags ---

// A session has been started and not yet ended. Set by session start, cleared
// by session end; every library operation starts the session when it is 0.
extern uint8_t session_started;
// The configuration file is being read; session start returns at once.
extern uint8_t config_reading;
// Session start is being called back by the configuration reader (second
// phase).
extern uint8_t config_recall;
// The configuration reader has finished (or there is none): from here on
// every ending of the session can be said in the log. Cleared when a
// session starts, set when its second phase begins.
extern uint8_t configuration_done;
// The process-exit hook has not been registered yet. Initially 1; session
// start clears it once it registers the hook, which then stays for the life
// of the process.
extern uint8_t exit_hook_pending;
// The session is being ended from the process-exit hook (session end sets
// it; the log's closing line reads it).
extern uint8_t closing_from_exit_hook;

// Why the kernel ends the session; the log picks its closing text from it.
enum : uint8_t {
  kExitNone = 0,
  kExitCarrierLost = 1,
  kExitSysopHangup = 2,  // hang-up or lock-out
  kExitTimeUp = 3,
  kExitInactivity = 4,
  kExitDropToBbs = 5,
};
extern uint8_t exit_reason;

// --- Chosen outcome ---
// Set by kx_choose_outcome (session end), read by the kernel's endings and
// the signal ending: once the application has chosen its errorlevel and
// hang-up, an ending it did not ask for (carrier, the limits, the sysop's
// keys, a signal) ends the session early but keeps them. Cleared when the
// session ends.
extern uint8_t outcome_chosen;
extern uint8_t chosen_errorlevel;
extern uint8_t chosen_hang_up;

// --- Log entry points ---
// Set by the log while it is open, null while it is closed; callers test
// for null, so the session core runs the same without a log.

// Writes log event `index` (0-11); false for an index outside that range.
typedef bool (*log_event_fn)(int index);
// Writes the closing line for the session's errorlevel and closes the log.
typedef void (*log_close_fn)(uint8_t errorlevel);
extern log_event_fn log_event_hook;
extern log_close_fn log_close_hook;

// --- Serial overrides (set by the configuration and session start, read when
// the port is opened) ---

constexpr uint32_t kNoLockedRate = 1;
constexpr uint8_t kNoPortOverride = 0xFF;
// Speed at which the port is opened instead of the drop file's; initially
// kNoLockedRate.
extern uint32_t locked_rate;
// Port that replaces the drop file's; initially kNoPortOverride.
extern uint8_t port_override;

// --- Configuration ---

constexpr int32_t kNoConfigNode = -1;
// Node number from the configuration, kept whole so that one past 65535 is
// refused, not cut; initially kNoConfigNode.
extern int32_t node_from_config;
// The configuration file was found and read (the reader sets it); only then
// does a start-up error go to the log the configuration names.
extern uint8_t config_file_read;
// Each log line names its node ("LogNodeNumber"), for logs that nodes share.
extern uint8_t log_node_numbers;

// Room for the directory strings. DOS kept paths far shorter, but a door on
// Linux may start in a deep directory, and a start_dir cut short would send
// session end to the wrong place; the configuration reader must leave the
// directory alone when the current one does not fit.
constexpr size_t kStartDirSize = 256;
constexpr size_t kDoorDirSize = 80;  // 79 characters, as the configuration allows
// Drive and directory current when "DoorDir" was read ("C:\DOORS\X"); empty
// when the door did not change directory. Session end goes back there and
// clears it.
extern char start_dir[kStartDirSize];
// The door's working directory from the configuration, entered after start.
extern char door_dir[kDoorDirSize];

constexpr size_t kPersonalityNameSize = 33;
extern char personality_name[kPersonalityNameSize];
// Chooses and starts a status-line drawer for a personality name; returns
// non-zero when it did. None is installed by default.
typedef int (*personality_selector_fn)(const char* name);
extern personality_selector_fn personality_selector;

// --- Session figures (set by session start, read by session end) ---

extern int64_t session_start_time;   // calendar seconds when the second phase began
extern uint32_t start_baud;          // baud just before the port was opened
extern int16_t start_minutes_left;   // caller_minutes_left before the door's cap

// --- Drop file (set by the drop-file step, read by the write-back) ---

// Room for a drop file's path: a launch path of 255 characters and a name.
constexpr size_t kFoundPathSize = 272;
extern char found_drop_file[kFoundPathSize];  // full path of the drop file read
extern char found_drop_dir[kFoundPathSize];   // where the search found it; empty otherwise

// The caller's line that the drop file gave (DOOR32.SYS line 2, BBSDEV.DRP
// lines 2 and 3), as KESTRIX_COM<n> would name it ("fd:5,telnet", "stdio");
// empty when it gave none. A handle is checked before it lands here; the
// command line and the environment still beat it when the port is opened.
constexpr size_t kDropfileLineSize = 64;
extern char dropfile_line[kDropfileLineSize];

// The character set of the caller's terminal as the drop file names it, an
// IANA name ("IBM437", "UTF-8"; BBSDEV.DRP line 12); empty when the drop
// file does not say. The library keeps CP437 inside; the stage that turns
// output into the caller's character set reads this.
constexpr size_t kCallerCharsetSize = 41;
extern char caller_charset[kCallerCharsetSize];

// Lines of a text drop file that the control block has no field for, kept
// exactly as read (line feed included) for the write-back: 25 slots of at
// most 80 characters and a NUL. Null outside a session: session start
// allocates the slots, session end releases them.
constexpr size_t kSavedLineCount = 25;
constexpr size_t kSavedLineSize = 81;
typedef char saved_line[kSavedLineSize];
extern saved_line* saved_lines;
// Allocates the slots, all empty; false when memory is short. Keeps slots
// already allocated (a second call is harmless).
bool allocate_saved_lines();
// Releases the slots; harmless when none are allocated.
void release_saved_lines();

// --- Notes ---

// Room for one note of the library's (host/notes.h takes them to the log or
// standard error).
constexpr size_t kNoteSize = 160;

// --- Kernel ---

// 's' or 'p' typed during a display file, 0 otherwise; set by the kernel,
// read and cleared by the display-file reader.
extern char stop_pause_request;
// Calendar seconds: start of the inactivity timer, and when the next minute
// of the caller's time is used up.
extern int64_t last_activity_time;
extern int64_t next_minute_time;
// The kernel is running the sysop's shell, so the time away is not charged.
extern uint8_t sysop_shell_active;

// --- Reset ---

// Every variable above back to its initial value, the saved lines released:
// the state of a process that has not started a session. For tests,
// benchmarks and fuzz targets, through reset_library (door/session/).
void reset_library_state();

}  // namespace kestrix
