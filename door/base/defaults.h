// The library's default tables and texts, declared once, and the functions
// that session start calls to put them into the control block.
//
// Session start treats two kinds of field differently, and the functions
// follow that split:
//   - tables an application may preset (config_keywords, custom_line_kinds,
//     colour_words, log_texts) and the colours: only empty or zero entries
//     get their defaults, so an application's own values survive;
//   - texts, page prompt keys and sysop keys: set whatever they held, so an
//     application changes them after the session has started.
//
// Offers:
//   kLibraryName, kDefaultLogFileName, kDefaultOperatorName
//   kConfigKeywordDefaults      the 47 configuration keywords, by keyword number
//   kCustomLineKindDefaults     the 25 custom drop-file line kinds
//   kColourWordDefaults         the 12 colour words, in colour order
//   kLogTextDefaults            the 14 log texts
//   kDayNames, kMonthNames      Sunday first, January first
//   kFrameChars                 single-line frame pieces of code page 437
//   kTextDefaults, kPagePromptKeyDefaults, kColourDefaults,
//   kSysopKeyDefaults, kStatusPageKeyDefaults
//   fill_empty_tables, set_default_texts, fill_empty_log_texts,
//   apply_default_colours, set_default_sysop_keys
#pragma once

#include <array>
#include <cstdint>

#include "kestrix/control.h"
#include "kestrix/version.h"

namespace kestrix {

// The library's name and version, used as program_name when the application
// gives none.
inline constexpr char kLibraryName[] = "Kestrix " KX_VERSION_STRING;
inline constexpr char kDefaultLogFileName[] = "DOOR.LOG";
inline constexpr char kDefaultOperatorName[] = "Sysop";

// The keyword's position, not its text, selects the reader's action.
inline constexpr std::array<const char*, KX_CONFIG_KEYWORD_COUNT> kConfigKeywordDefaults = {
    "Node",                       // 0
    "BBSDir",                     // 1
    "DoorDir",                    // 2
    "LogFileName",                // 3
    "DisableLogging",             // 4
    "SundayPagingHours",          // 5
    "MondayPagingHours",          // 6
    "TuesdayPagingHours",         // 7
    "WednesdayPagingHours",       // 8
    "ThursdayPagingHours",        // 9
    "FridayPagingHours",          // 10
    "SaturdayPagingHours",        // 11
    "MaximumDoorTime",            // 12
    "SysopName",                  // 13
    "SystemName",                 // 14
    "SwappingDisable",            // 15
    "SwappingDir",                // 16
    "SwappingNoEMS",              // 17
    "LockedBPS",                  // 18
    "SerialPort",                 // 19
    "CustomFileName",             // 20
    "CustomFileLine",             // 21
    "InactivityTimeout",          // 22
    "PageDuration",               // 23
    "ChatUserColour",             // 24
    "ChatSysopColour",            // 25
    "FileListTitleColour",        // 26
    "FileListNameColour",         // 27
    "FileListSizeColour",         // 28
    "FileListDescriptionColour",  // 29
    "FileListOfflineColour",      // 30
    "Personality",                // 31
    "NoFossil",                   // 32
    "PortAddress",                // 33
    "PortIRQ",                    // 34
    "ReceiveBuffer",              // 35
    "TransmitBuffer",             // 36
    "PagePromptColour",           // 37
    "LocalMode",                  // 38
    "PopupMenuTitleColour",       // 39
    "PopupMenuBorderColour",      // 40
    "PopupMenuTextColour",        // 41
    "PopupMenuKeyColour",         // 42
    "PopupMenuHighlightColour",   // 43
    "PopupMenuHighKeyColour",     // 44
    "NoFIFO",                     // 45
    "FIFOTriggerSize",            // 46
};

inline constexpr std::array<const char*, KX_CUSTOM_LINE_KIND_COUNT> kCustomLineKindDefaults = {
    "Ignore",          // 0
    "ComPort",         // 1
    "FossilPort",      // 2
    "ModemBPS",        // 3
    "LocalMode",       // 4
    "UserName",        // 5
    "UserFirstName",   // 6
    "UserLastName",    // 7
    "Alias",           // 8
    "HoursLeft",       // 9
    "MinutesLeft",     // 10
    "SecondsLeft",     // 11
    "ANSI",            // 12
    "AVATAR",          // 13
    "PagePausing",     // 14
    "ScreenLength",    // 15
    "ScreenClearing",  // 16
    "Security",        // 17
    "City",            // 18
    "Node",            // 19
    "SysopName",       // 20
    "SysopFirstName",  // 21
    "SysopLastName",   // 22
    "SystemName",      // 23
    "RIP",             // 24
};

// Entries 0-7 are colour numbers 0-7; BROWN and GREY are second names for 6
// and 7. The parser compares them as they stand, so they are upper case.
inline constexpr std::array<const char*, KX_COLOUR_WORD_COUNT> kColourWordDefaults = {
    "BLACK", "BLUE",  "GREEN", "CYAN",  "RED",    "MAGENTA",
    "YELLOW", "WHITE", "BROWN", "GREY", "BRIGHT", "FLASHING",
};

inline constexpr std::array<const char*, KX_LOG_TEXT_COUNT> kLogTextDefaults = {
    "Carrier lost, exiting door",                                  // 0
    "System operator terminating call, exiting door",              // 1
    "User's time limit expired, exiting door",                     // 2
    "User keyboard inactivity time limit exceeded, exiting door",  // 3
    "System operator returning user to BBS, exiting door",         // 4
    "Exiting door with errorlevel %d",                             // 5
    "Invoking operating system shell",                             // 6
    "Returning from operating system shell",                       // 7
    "User paging system operator",                                 // 8
    "Entering sysop chat mode",                                    // 9
    "Terminating sysop chat mode",                                 // 10
    "%s entering door",                                            // 11
    "Reason for chat: %s",                                         // 12
    "Exiting door",                                                // 13
};

inline constexpr std::array<const char*, 7> kDayNames = {"Sun", "Mon", "Tue", "Wed",
                                                         "Thu", "Fri", "Sat"};
inline constexpr std::array<const char*, 12> kMonthNames = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Top-left, horizontal, top-right, vertical, bottom-left, bottom-right.
inline constexpr std::array<char, KX_FRAME_CHAR_COUNT> kFrameChars = {
    '\xDA', '\xC4', '\xBF', '\xB3', '\xC0', '\xD9'};

// Every single text pointer of the control block with its default. The
// status-line backgrounds are drawn over by the drawer, so their blanks are
// column positions and must stay byte for byte.
struct text_default {
  const char* kx_control_record::*field;
  const char* text;
};
inline constexpr text_default kTextDefaults[] = {
    {&kx_control_record::chat_end_text, "\n\rChat mode ended.\n\r\n\r"},
    {&kx_control_record::shell_return_text, "\n\r...Thanks for waiting\n\r\n\r"},
    {&kx_control_record::chat_start_text,
     "\n\rThe system operator has placed you in chat mode to talk with you:\n\r\n\r"},
    {&kx_control_record::shell_wait_text, "\n\rPlease wait a moment...\n\r"},
    {&kx_control_record::chat_reason_prompt,
     "               Why would you like to chat? (Blank line to cancel)\n\r"},
    {&kx_control_record::hangup_window_text, "Terminating Call"},
    {&kx_control_record::help_line_1,
     "  Alt: [C]hat [H]angup [L]ockout [J]Dos [K]eyboard-Off [D]rop to BBS            "},
    {&kx_control_record::help_line_2,
     // The detach key belongs to `tarnwell --attach`, which shows this page.
     "  Kestrix " KX_VERSION_STRING " door session library     [Ctrl-]] Detach attached console "},
    {&kx_control_record::inactivity_text,
     "\n\rMaximum user inactivity time has elapsed, please call again.\n\r\n\r"},
    // Session start warns 10 seconds ahead (inactivity_warning_seconds).
    {&kx_control_record::inactivity_warning_text,
     "\n\rWARNING: Inactivity timeout in 10 seconds, press a key now to remain online.\n\r\n\r"},
    {&kx_control_record::keyboard_off_text, "[Keyboard]"},
    {&kx_control_record::sysop_away_text,
     "\n\rSorry, the system operator is not available at this time.\n\r"},
    {&kx_control_record::no_response_text, " No response.\n\r\n\r"},
    {&kx_control_record::time_up_text,
     "\n\rSorry, you have used up of your time for this session.\n\r\n\r"},
    {&kx_control_record::offline_text, "[OFFLINE] "},
    {&kx_control_record::paging_text, "\n\rPaging system operator for chat"},
    {&kx_control_record::press_enter_text, "Press [Enter] to continue"},
    {&kx_control_record::rip_window_title, "\xB4 Sending RIP File \xC3"},
    {&kx_control_record::status_line_1,
     "                                                                     [Node:     "},
    {&kx_control_record::status_caller_format, "%s of %s at %u BPS"},
    {&kx_control_record::status_line_2,
     "Security:        Time:                                               [F9]=Help "},
    {&kx_control_record::sysop_next_text, "[SN] "},
    {&kx_control_record::time_left_format, "%d mins   "},
    {&kx_control_record::time_warning_text,
     "\n\rWARNING: You only have %d minute(s) remaining for this session.\n\r\n\r"},
    {&kx_control_record::want_chat_text, "[Want-Chat]"},
    {&kx_control_record::page_prompt_text, "Continue? [Y/n/=]"},
};

// The default text of a field, or null when the field has none; usable at
// compile time.
constexpr const char* default_text_of(const char* kx_control_record::*field) {
  for (const text_default& entry : kTextDefaults)
    if (entry.field == field) return entry.text;
  return nullptr;
}

struct char_default {
  char kx_control_record::*field;
  char value;
};
inline constexpr char_default kPagePromptKeyDefaults[] = {
    {&kx_control_record::page_prompt_yes_key, 'y'},
    {&kx_control_record::page_prompt_no_key, 'n'},
    {&kx_control_record::page_prompt_nonstop_key, '='},
};

// Applied only to colours that are 0, so a configured colour survives and a
// configured black (0) does not.
struct colour_default {
  uint8_t kx_control_record::*field;
  uint8_t attribute;
};
inline constexpr colour_default kColourDefaults[] = {
    {&kx_control_record::list_title_colour, 0x0F},
    {&kx_control_record::page_prompt_colour, 0x0F},
    {&kx_control_record::list_name_colour, 0x0E},
    {&kx_control_record::list_size_colour, 0x0D},
    {&kx_control_record::list_description_colour, 0x03},
    {&kx_control_record::list_offline_colour, 0x0C},
    {&kx_control_record::menu_title_colour, 0x74},
    {&kx_control_record::menu_border_colour, 0x70},
    {&kx_control_record::menu_text_colour, 0x70},
    {&kx_control_record::menu_key_colour, 0x7F},
    {&kx_control_record::menu_highlight_colour, 0x07},
    {&kx_control_record::menu_high_key_colour, 0x0F},
    {&kx_control_record::chat_sysop_colour, 0x0C},
    {&kx_control_record::chat_caller_colour, 0x0F},
};

// Sysop keys as the built-in status-line drawer sets them when it starts.
struct key_default {
  uint16_t kx_control_record::*field;
  uint16_t key;
};
inline constexpr key_default kSysopKeyDefaults[] = {
    {&kx_control_record::hangup_key, 0x2300},        // Alt-H
    {&kx_control_record::drop_to_bbs_key, 0x2000},   // Alt-D
    {&kx_control_record::shell_key, 0x2400},         // Alt-J
    {&kx_control_record::chat_key, 0x2E00},          // Alt-C
    {&kx_control_record::sysop_next_key, 0x3100},    // Alt-N
    {&kx_control_record::lockout_key, 0x2600},       // Alt-L
    {&kx_control_record::keyboard_off_key, 0x2500},  // Alt-K
    {&kx_control_record::more_time_key, 0x4800},     // cursor up
    {&kx_control_record::less_time_key, 0x5000},     // cursor down
};
// Page 0 on F1, help (7) on F9, no status line (8) on F10; 1-6 have no key.
inline constexpr std::array<uint16_t, KX_STATUS_PAGE_COUNT> kStatusPageKeyDefaults = {
    0x3B00, 0, 0, 0, 0, 0, 0, 0x4300, 0x4400};

// Fills every empty entry (first byte NUL) of colour_words,
// custom_line_kinds and config_keywords with its default.
void fill_empty_tables();
// Sets every text pointer except log_texts (including day and month names)
// and the page prompt keys to their defaults, whatever they held.
void set_default_texts();
// Gives each null entry of log_texts its default.
void fill_empty_log_texts();
// Gives each colour field that is 0 its default.
void apply_default_colours();
// Sets the sysop keys and the status page keys to their defaults.
void set_default_sysop_keys();

}  // namespace kestrix
