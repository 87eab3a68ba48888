// Kestrix: the control block, the record an application and the library
// share.
//
// Principles of operation. An application and the library share one plain
// record, `kx_control`, and talk through it directly: the application
// presets fields and hooks before the session starts, the library fills the
// rest from the configuration file, the drop file and its own defaults, and
// both sides read and write the fields while the session runs. There are no
// accessors. The library calls back into the application only through the
// hook fields; a null hook means none, and every caller tests for null.
//
// When to set a field matters, because session start both keeps and
// overwrites fields:
//   - kept (set before the session starts): program_name, config_reader,
//     config_file_name, config_hook, the tables config_keywords,
//     custom_line_kinds, colour_words and log_texts (only empty entries are
//     filled), the start and close hooks, status_drawer, key_buffer_size,
//     the errorlevels, dropfile_dir, force_local, the log fields, the colour
//     fields (only zero ones get defaults), operator_name and node_number;
//   - overwritten (change them after kx_open_session returns): every text
//     pointer except log_texts, the page prompt keys, the sysop keys, the
//     paging and inactivity settings, frame_chars, the attribute code
//     characters and the caller fields that the drop file supplies;
//   - any time: the flags the library reads while it works, the hooks that
//     are called during the session, and the custom sysop keys.
//
// Field types follow one scheme: char[N] is a NUL-terminated string of at
// most N - 1 characters, uint8_t[N] is bytes carried unchanged (mostly for
// the EXITINFO.BBS write-back), a "flag" is a uint8_t where 0 is off and
// anything else on, a text is a pointer to a NUL-terminated text that must
// stay valid for the rest of the session, a colour is a PC text attribute
// byte, and a key is a BIOS key code (scan code high, character low).
//
// It belongs to no one module: every module of the library reads it, so it
// sits at the bottom of the layers with the other shared declarations, and
// session start fills it. A door includes <kestrix/kestrix.h>, which
// includes this header.
//
// Sections of this header:
//   1. Hook types
//   2. The control block (kx_control_record and kx_control)
#ifndef KESTRIX_CONTROL_H
#define KESTRIX_CONTROL_H

#include <stdint.h>

#include "kestrix/linkage.h"

KX_BEGIN_DECLS



// ---------------------------------------------------------------------------
// 1. Hook types
// ---------------------------------------------------------------------------

// A hook that takes nothing: start, close, chat, shell and step hooks, the
// configuration reader and the custom sysop key functions.
typedef void (*kx_hook_fn)(void);
// Receives a configuration line whose keyword the library does not know:
// the upper-cased keyword (at most 32 characters) and the trimmed value.
typedef void (*kx_config_line_fn)(const char* keyword, const char* value);
// A status-line drawer: 0-7 draw a page, 10-17 refresh page (code - 10),
// 20 initialise, 21 an application sysop key was pressed.
typedef void (*kx_status_drawer_fn)(uint8_t request);
// Receives a text the kernel would otherwise write to the caller.
typedef void (*kx_text_hook_fn)(const char* text);
// Receives a local key (BIOS key code) that no sysop function took.
typedef void (*kx_key_hook_fn)(uint16_t key);

// ---------------------------------------------------------------------------
// 2. The control block
// ---------------------------------------------------------------------------

// Sizes that other modules loop over.
enum {
  KX_CONFIG_KEYWORD_COUNT = 47,
  KX_CUSTOM_LINE_KIND_COUNT = 25,
  KX_COLOUR_WORD_COUNT = 12,
  KX_TABLE_ENTRY_SIZE = 33,  // each keyword, kind and colour word: 32 characters and a NUL
  KX_LOG_TEXT_COUNT = 14,
  KX_STATUS_PAGE_COUNT = 9,
  KX_CUSTOM_KEY_MAX = 16,
  KX_FRAME_CHAR_COUNT = 6,
};

// The caller's character set and terminal profile (caller_charset,
// terminal_profile and their launch_ forms). AUTO leaves the choice to the
// drop file, the telnet client's terminal type and a probe of the terminal;
// DETECT always probes.
enum {
  KX_CHARSET_AUTO = 0,
  KX_CHARSET_CP437 = 1,
  KX_CHARSET_UTF8 = 2,
  KX_CHARSET_DETECT = 3,
};
enum {
  KX_PROFILE_AUTO = 0,    // modern for UTF-8 callers, PC for the others
  KX_PROFILE_PC = 1,      // ANSI as a PC terminal (ANSI.SYS, BBS terminals) shows it
  KX_PROFILE_MODERN = 2,  // xterm and its kin: clear from the top, PC-style wrap
};

// Values of last_error.
enum {
  KX_ERR_NO_MEMORY = 1,
  KX_ERR_NO_GRAPHICS = 2,  // the caller's terminal has neither ANSI nor AVATAR
  KX_ERR_NULL_PARAMETER = 3,
  KX_ERR_FILE_NOT_FOUND = 4,
  KX_ERR_NEEDS_REMOTE = 7,
};

// Field order follows the groups below; the layout in memory is free, since
// nothing outside the program sees it. Keep the record trivial: it must be
// all zero at process start without a constructor running.
typedef struct kx_control_record {
  // --- Drop file and connection ---
  char dropfile_dir[60];          // where to look for the drop file; empty = standard search
  uint32_t baud;                  // bits per second; 0 = local session
  uint16_t port_address;          // UART base; 0 = find it at open (stored back)
  uint8_t port_irq;               // 1-15; else the port's default (stored back)
  uint8_t port_driver;            // 1 FOSSIL, 2 internal UART driver, 0 not yet opened
  uint16_t receive_buffer_size;   // internal driver's receive ring; 0 = 256
  uint16_t transmit_buffer_size;  // internal driver's transmit ring; 0 = 1024
  uint8_t fifo_trigger_level;     // 1, 4, 8 or 14; anything else is 4
  uint8_t fifo_disabled;          // flag
  uint8_t fossil_disabled;        // flag
  int8_t port_number;             // 0 = COM1; 0xFF from a custom drop file = local

  // --- Launch (the application's command line: set before the session
  // starts; each beats the configuration file and the environment) ---
  char launch_dropfile[256];  // a drop file or the one directory searched; empty = none
  char launch_line[128];      // the caller's line as KESTRIX_COM<n> takes it; empty = none
  uint8_t launch_line_socket; // flag: launch_line is "fd:N..." for a socket the BBS passed (-s)
  uint16_t launch_node;       // 0 = none given
  uint8_t launch_charset;     // KX_CHARSET_*; AUTO = none given
  uint8_t launch_profile;     // KX_PROFILE_*; AUTO = none given

  // --- The caller's terminal: what the application or the configuration
  // asks for before the session starts (KX_CHARSET_*, KX_PROFILE_*), and
  // what session start chose once it has (CP437 or UTF8, PC or MODERN) ---
  uint8_t caller_charset;
  uint8_t terminal_profile;
  char launch_console_socket[108];  // as console_socket; beats it when not empty

  // --- The sysop's console on a socket: a remote session's always, a local
  // one's when it has no terminal ---
  // Empty: the node's socket in the run directory; "off": none; else the
  // socket's path. Configuration key ConsoleSocket.
  char console_socket[108];

  // --- System and sysop ---
  char board_name[40];
  char operator_name[40];
  uint32_t board_call_count;
  char last_caller_name[36];
  char board_stats_date[9];
  uint8_t board_usage_block[62];

  // --- Caller ---
  char caller_name[36];
  char caller_city[26];
  char caller_password[16];
  char caller_data_phone[16];
  char caller_home_phone[16];
  char caller_last_time[6];  // HH:MM
  char caller_last_date[9];
  uint8_t caller_flags;  // bit 1 (2): the caller wants screens cleared
  uint8_t caller_flag_sets[4];
  uint32_t caller_credit;
  uint32_t caller_pending;
  uint16_t caller_messages_posted;
  uint32_t caller_last_read;
  uint16_t caller_security;
  uint32_t caller_call_count;
  uint32_t caller_uploads;
  uint32_t caller_downloads;
  uint32_t caller_upload_kb;
  uint32_t caller_download_kb;
  uint32_t caller_today_kb;
  int16_t caller_minutes_used;  // session end adds the door's net use
  uint16_t caller_screen_rows;
  uint8_t caller_password_age;
  uint8_t caller_flags2;  // bit 1 (2): AVATAR
  uint16_t caller_group;
  uint8_t caller_flags3;
  char event_time[6];  // HH:MM
  uint8_t event_info[3];
  char event_last_date[9];
  uint8_t mail_entered[2];
  char login_time[6];  // HH:MM
  char login_date[9];
  int16_t caller_minutes_left;  // counted down once a minute by the kernel
  uint32_t login_seconds;
  uint32_t session_credit;
  uint32_t caller_record;  // record number in the BBS user file (counted from 0)
  uint8_t caller_record_known;  // flag: the drop file carried the record number
  uint16_t read_through;
  uint16_t page_count;  // pages of the sysop so far
  uint16_t download_limit_kb;
  char dropfile_created_time[6];  // HH:MM
  char logon_password[16];
  uint8_t caller_wants_chat;  // flag
  uint8_t caller_ansi;        // flag
  int16_t deducted_minutes;
  char menu_stack[50][9];
  uint8_t menu_stack_depth;
  char caller_alias[36];
  char caller_comment[81];
  char caller_first_date[9];
  uint8_t caller_combined_block[200];
  char caller_birth_date[9];
  char caller_expiry_date[9];
  uint8_t caller_screen_width;
  uint8_t caller_language;
  uint8_t caller_date_format;
  char caller_forward_to[36];
  uint8_t error_free_connection;  // flag
  uint8_t sysop_next;             // flag
  uint8_t extended_session;
  char session_strings[5][41];
  uint8_t held_attributes[3];
  char chat_reason[78];
  char caller_call_sign[12];
  uint16_t caller_message_area;
  uint16_t caller_file_area;
  uint8_t caller_protocol;
  uint16_t caller_file_group;
  uint8_t caller_dob_check;
  char caller_sex;  // 'M' or 'F'
  uint32_t caller_extra_record;
  uint16_t caller_message_group;
  uint8_t caller_avatar;  // flag
  char caller_organisation[51];
  char caller_address[3][51];
  uint32_t caller_password_crc;
  uint32_t logon_password_crc;
  char cost_menu[9];
  uint16_t cost_per_minute;
  uint8_t caller_rip;  // flag

  // --- Session state ---
  uint8_t dropfile_kind;  // 9 custom drop file, 100 none (local)
  uint8_t exitinfo_loaded;     // flag: session end writes EXITINFO.BBS back
  uint16_t node_number;
  uint8_t exitinfo_extended;   // flag
  uint8_t always_clear_screen; // flag
  uint8_t force_local;         // flag
  uint8_t chat_active;         // flag; clearing it ends the chat
  uint8_t status_page_shown;   // 0-8; 8 = none
  uint16_t last_error;         // KX_ERR_*
  uint8_t last_key_was_local;  // flag

  // --- Log ---
  uint8_t log_disabled;  // flag
  char log_file_name[80];

  // --- Time and paging ---
  uint16_t door_minutes_cap;   // 0 = no cap
  uint16_t minutes_held_back;  // given back at session end
  uint8_t paging_mode;         // 0 never, 1 always, 2 within the paging hours
  uint16_t page_start_minute;  // minutes after midnight
  uint16_t page_end_minute;    // minutes after midnight
  uint8_t more_prompts_on;     // flag
  uint8_t paging_status_page;  // 0xFF = leave the status line alone
  uint8_t caller_keyboard_on;  // flag
  uint8_t status_redraw;       // flag
  int16_t current_attribute;   // -1 = unknown; set as output goes, seen or not

  // --- Configuration tables and hooks ---
  char frame_chars[KX_FRAME_CHAR_COUNT];  // six characters, not a string
  char config_keywords[KX_CONFIG_KEYWORD_COUNT][KX_TABLE_ENTRY_SIZE];
  char custom_line_kinds[KX_CUSTOM_LINE_KIND_COUNT][KX_TABLE_ENTRY_SIZE];
  kx_hook_fn config_reader;
  const char* config_file_name;  // null = "door.cfg"
  kx_config_line_fn config_hook;
  char attribute_code_char;    // 0 = off
  char colour_delimiter_char;  // 0 = off
  char colour_words[KX_COLOUR_WORD_COUNT][KX_TABLE_ENTRY_SIZE];

  // --- Options ---
  uint8_t wipe_local_at_end;  // flag
  kx_status_drawer_fn status_drawer;  // null = the built-in one
  uint8_t rip_keep_text_window;  // flag
  uint16_t inhibit_flags;        // see KX_INHIBIT_*
  uint8_t custom_errorlevels_on; // flag
  uint8_t critical_errorlevel;
  uint8_t carrier_lost_errorlevel;
  uint8_t hangup_errorlevel;
  uint8_t time_up_errorlevel;
  uint8_t inactivity_errorlevel;
  uint8_t drop_to_bbs_errorlevel;
  uint8_t plain_exit_errorlevel;
  uint8_t full_colour_codes;  // flag
  uint16_t key_buffer_size;   // 0 = 256
  uint16_t inactivity_seconds;          // 0 = never
  uint16_t inactivity_warning_seconds;
  uint8_t pause_key_honoured;  // flag
  uint8_t stop_key_honoured;   // flag
  kx_hook_fn after_start_hook;
  const char* log_texts[KX_LOG_TEXT_COUNT];
  kx_hook_fn start_hook;
  uint8_t return_on_close;   // flag
  uint8_t send_files_raw;    // flag
  uint8_t page_duration;     // rounds of about a second
  uint8_t status_line_on;    // flag
  uint8_t free_program_time; // flag
  uint8_t swap_disabled;     // flag
  uint8_t swap_no_ems;       // flag
  char swap_dir[80];         // semicolon-separated; empty = current directory
  char program_name[40];

  // --- Hooks and sysop keys ---
  kx_hook_fn no_dropfile_hook;
  kx_hook_fn before_close_hook;
  kx_hook_fn before_chat_hook;
  kx_hook_fn after_chat_hook;
  kx_hook_fn before_shell_hook;
  kx_hook_fn after_shell_hook;
  kx_text_hook_fn kernel_message_hook;
  kx_hook_fn kernel_step_hook;
  kx_key_hook_fn local_key_hook;
  uint16_t chat_key;
  uint16_t shell_key;
  uint16_t drop_to_bbs_key;
  uint16_t hangup_key;
  uint16_t keyboard_off_key;
  uint16_t less_time_key;
  uint16_t lockout_key;
  uint16_t more_time_key;
  uint16_t status_page_keys[KX_STATUS_PAGE_COUNT];  // 0 = no key for that page
  uint16_t sysop_next_key;
  uint8_t custom_key_count;  // at most KX_CUSTOM_KEY_MAX
  uint16_t custom_keys[KX_CUSTOM_KEY_MAX];
  uint16_t last_custom_key;
  kx_hook_fn custom_key_functions[KX_CUSTOM_KEY_MAX];

  // --- Texts ---
  const char* chat_end_text;
  const char* shell_return_text;
  const char* chat_start_text;
  const char* shell_wait_text;
  const char* chat_reason_prompt;
  const char* day_names[7];  // Sunday first
  const char* hangup_window_text;
  const char* help_line_1;
  const char* help_line_2;
  const char* inactivity_text;
  const char* inactivity_warning_text;
  const char* month_names[12];  // January first
  const char* keyboard_off_text;
  const char* sysop_away_text;
  const char* no_response_text;
  const char* time_up_text;
  const char* offline_text;
  const char* paging_text;
  const char* press_enter_text;
  const char* rip_window_title;
  const char* status_line_1;
  const char* status_caller_format;  // name, city, speed
  const char* status_line_2;
  const char* sysop_next_text;
  const char* time_left_format;   // minutes left
  const char* time_warning_text;  // minutes left
  const char* want_chat_text;
  const char* page_prompt_text;
  char page_prompt_yes_key;
  char page_prompt_no_key;
  char page_prompt_nonstop_key;

  // --- Colours (text attributes; 0 gets the default at session start) ---
  uint8_t chat_sysop_colour;
  uint8_t chat_caller_colour;
  uint8_t list_description_colour;
  uint8_t list_name_colour;
  uint8_t list_offline_colour;
  uint8_t list_size_colour;
  uint8_t list_title_colour;
  uint8_t page_prompt_colour;
  uint8_t menu_title_colour;
  uint8_t menu_border_colour;
  uint8_t menu_text_colour;
  uint8_t menu_key_colour;
  uint8_t menu_highlight_colour;
  uint8_t menu_high_key_colour;

  // --- Kernel state ---
  uint32_t last_kernel_tick;  // BIOS tick count when the kernel step last ran
  kx_status_drawer_fn active_status_drawer;  // status_drawer or the built-in one
} kx_control_record;

// Bits of inhibit_flags.
enum {
  KX_INHIBIT_DROP_FILE = 0x01,        // read no drop file (looked at when the session starts)
  KX_INHIBIT_CARRIER_CHECK = 0x02,
  KX_INHIBIT_TIME_LIMIT = 0x04,       // no time-limit warnings or ending
  KX_INHIBIT_LOCAL_LOCKED_RATE = 0x08,  // the locked speed applies in a local session too
  KX_INHIBIT_FOSSIL_RATE = 0x10,      // do not set the FOSSIL speed
  KX_INHIBIT_LOCAL_INPUT = 0x20,      // local keys are not passed to input
  KX_INHIBIT_LOCAL_KEYBOARD = 0x40,   // the local keyboard is not read
};

// The one instance, of static storage: zero-filled when the process starts.
extern kx_control_record kx_control;

KX_END_DECLS

#endif
