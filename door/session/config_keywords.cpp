// The configuration keywords' effects, as one table indexed by keyword
// number (the position in config_keywords, whatever text an application
// gave it). Each entry names how its value is read and where it goes; the
// few keywords that do more than store a value name an action instead.
//
// Text values longer than their field are cut to fit ("SwappingDir" 79,
// "Personality" 32 characters). Paths the door reads and writes are never
// cut, since the cut value names another place: a "DoorDir" longer than its
// 79 characters is not entered at all, and a "BBSDir" (59) or "LogFileName"
// (79) that does not fit refuses the start with a message that says so.
//
// Offers: apply_config_keyword.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#include "door/base/library_state.h"
#include "door/session/config.h"
#include "door/session/config_internal.h"
#include "door/term/colour.h"
#include "door/util/util.h"
#include "host/files.h"
#include "host/host.h"

namespace kestrix {
namespace {

enum class value_form : uint8_t {
  kNumber8,   // decimal, low 8 bits into `byte`
  kNumber16,  // decimal, low 16 bits into `word`
  kNumber32,  // decimal into `dword`
  kHex16,     // hexadecimal into `word`
  kSwitch,    // the keyword alone sets `byte`; the value is ignored
  kText,      // copied into `text`, cut to `text_size` - 1 characters
  kPath,      // copied into `text` whole, or the start is refused
  kColour,    // a colour description into `byte`
  kAction,    // `action` does the work
};

typedef void (*keyword_action)(int index, const char* value);

struct keyword_entry {
  value_form form;
  uint8_t* byte = nullptr;
  uint16_t* word = nullptr;
  uint32_t* dword = nullptr;
  char* text = nullptr;
  size_t text_size = 0;
  keyword_action action = nullptr;
};

constexpr keyword_entry number8(uint8_t* field) { return {.form = value_form::kNumber8, .byte = field}; }
constexpr keyword_entry number16(uint16_t* field) { return {.form = value_form::kNumber16, .word = field}; }
constexpr keyword_entry number32(uint32_t* field) { return {.form = value_form::kNumber32, .dword = field}; }
constexpr keyword_entry hex16(uint16_t* field) { return {.form = value_form::kHex16, .word = field}; }
constexpr keyword_entry switch_on(uint8_t* field) { return {.form = value_form::kSwitch, .byte = field}; }
constexpr keyword_entry colour(uint8_t* field) { return {.form = value_form::kColour, .byte = field}; }
template <size_t N>
constexpr keyword_entry text(char (&field)[N]) {
  return {.form = value_form::kText, .text = field, .text_size = N};
}
template <size_t N>
constexpr keyword_entry path(char (&field)[N]) {
  return {.form = value_form::kPath, .text = field, .text_size = N};
}
constexpr keyword_entry act(keyword_action action) { return {.form = value_form::kAction, .action = action}; }

// --- Actions ---

void set_node(int, const char* value) {
  const uint32_t node = config_number(value);
  node_from_config = node > INT32_MAX ? INT32_MAX : static_cast<int32_t>(node);
}

// A trailing backslash goes, except in a drive root ("C:\") or a value of
// one character ("\"), which would otherwise name something else.
void set_door_dir(int, const char* value) {
  std::string_view directory(value);
  if (directory.empty()) return;
  if (directory.size() > 1 && directory.back() == '\\' && directory[directory.size() - 2] != ':')
    directory.remove_suffix(1);
  // A directory cut short could name another directory that exists, and
  // the door would run there: one too long is not entered at all.
  if (directory.size() >= kDoorDirSize) return;

  // Session end must be able to come back. A current directory too deep for
  // start_dir is never cut either: the door then stays where it is.
  host::Files& files = host::files();
  char here[kStartDirSize];
  here[0] = static_cast<char>('A' + files.current_drive());
  here[1] = ':';
  here[2] = '\\';
  if (files.current_directory(0, here + 3, sizeof here - 3) != host::kDosOk) return;
  kx_copy_text(start_dir, here, sizeof start_dir);
  std::memcpy(door_dir, directory.data(), directory.size());
  door_dir[directory.size()] = '\0';
  config_deferred.door_dir_given = true;
}

constexpr int kFirstPagingKeyword = 5;  // SundayPagingHours; Saturday is 11

uint16_t minute_of_day(const uint16_t numbers[3]) {
  return static_cast<uint16_t>(numbers[0] * 60u + numbers[1]);
}

void set_paging_hours(int index, const char* value) {
  if (index - kFirstPagingKeyword != config_deferred.today) return;
  uint16_t numbers[3];
  config_times(&value, numbers);
  config_deferred.page_start_minute = minute_of_day(numbers);
  config_times(&value, numbers);
  config_deferred.page_end_minute = minute_of_day(numbers);
  config_deferred.paging_given = true;
}

void defer_sysop_name(int, const char* value) {
  kx_copy_text(config_deferred.sysop_name, value, sizeof config_deferred.sysop_name);
  config_deferred.sysop_name_given = true;
}

void defer_system_name(int, const char* value) {
  kx_copy_text(config_deferred.system_name, value, sizeof config_deferred.system_name);
  config_deferred.system_name_given = true;
}

// Negative as a signed 16-bit number counts as 0, which leaves the limit
// session start sets.
void defer_inactivity(int, const char* value) {
  const auto seconds = static_cast<uint16_t>(config_number(value));
  config_deferred.inactivity_seconds = static_cast<int16_t>(seconds) < 0 ? 0 : seconds;
}

void defer_page_duration(int, const char* value) {
  config_deferred.page_duration = static_cast<uint8_t>(config_number(value));
  config_deferred.page_duration_given = true;
}

void custom_file_name(int, const char* value) { find_custom_drop_file(value); }
void custom_file_line(int, const char* value) { take_custom_line(value); }

constexpr kx_control_record& k = kx_control;

// By keyword number; the comments give the default keyword.
constexpr keyword_entry kKeywordTable[] = {
    act(set_node),                         // 0 Node
    path(k.dropfile_dir),                  // 1 BBSDir
    act(set_door_dir),                     // 2 DoorDir
    path(k.log_file_name),                 // 3 LogFileName
    switch_on(&k.log_disabled),            // 4 DisableLogging
    act(set_paging_hours),                 // 5 SundayPagingHours
    act(set_paging_hours),                 // 6 MondayPagingHours
    act(set_paging_hours),                 // 7 TuesdayPagingHours
    act(set_paging_hours),                 // 8 WednesdayPagingHours
    act(set_paging_hours),                 // 9 ThursdayPagingHours
    act(set_paging_hours),                 // 10 FridayPagingHours
    act(set_paging_hours),                 // 11 SaturdayPagingHours
    number16(&k.door_minutes_cap),         // 12 MaximumDoorTime
    act(defer_sysop_name),                 // 13 SysopName
    act(defer_system_name),                // 14 SystemName
    switch_on(&k.swap_disabled),           // 15 SwappingDisable
    text(k.swap_dir),                      // 16 SwappingDir
    switch_on(&k.swap_no_ems),             // 17 SwappingNoEMS
    number32(&locked_rate),                // 18 LockedBPS
    number8(&port_override),               // 19 SerialPort
    act(custom_file_name),                 // 20 CustomFileName
    act(custom_file_line),                 // 21 CustomFileLine
    act(defer_inactivity),                 // 22 InactivityTimeout
    act(defer_page_duration),              // 23 PageDuration
    colour(&k.chat_caller_colour),         // 24 ChatUserColour
    colour(&k.chat_sysop_colour),          // 25 ChatSysopColour
    colour(&k.list_title_colour),          // 26 FileListTitleColour
    colour(&k.list_name_colour),           // 27 FileListNameColour
    colour(&k.list_size_colour),           // 28 FileListSizeColour
    colour(&k.list_description_colour),    // 29 FileListDescriptionColour
    colour(&k.list_offline_colour),        // 30 FileListOfflineColour
    text(personality_name),                // 31 Personality
    switch_on(&k.fossil_disabled),         // 32 NoFossil
    hex16(&k.port_address),                // 33 PortAddress
    number8(&k.port_irq),                  // 34 PortIRQ
    number16(&k.receive_buffer_size),      // 35 ReceiveBuffer
    number16(&k.transmit_buffer_size),     // 36 TransmitBuffer
    colour(&k.page_prompt_colour),         // 37 PagePromptColour
    switch_on(&k.force_local),             // 38 LocalMode
    colour(&k.menu_title_colour),          // 39 PopupMenuTitleColour
    colour(&k.menu_border_colour),         // 40 PopupMenuBorderColour
    colour(&k.menu_text_colour),           // 41 PopupMenuTextColour
    colour(&k.menu_key_colour),            // 42 PopupMenuKeyColour
    colour(&k.menu_highlight_colour),      // 43 PopupMenuHighlightColour
    colour(&k.menu_high_key_colour),       // 44 PopupMenuHighKeyColour
    switch_on(&k.fifo_disabled),           // 45 NoFIFO
    number8(&k.fifo_trigger_level),        // 46 FIFOTriggerSize
};
static_assert(std::size(kKeywordTable) == KX_CONFIG_KEYWORD_COUNT);

}  // namespace

void apply_config_keyword(int index, const char* value) {
  if (index < 0 || index >= KX_CONFIG_KEYWORD_COUNT) return;
  const keyword_entry& entry = kKeywordTable[index];
  switch (entry.form) {
    case value_form::kNumber8:
      *entry.byte = static_cast<uint8_t>(config_number(value));
      break;
    case value_form::kNumber16:
      *entry.word = static_cast<uint16_t>(config_number(value));
      break;
    case value_form::kNumber32:
      *entry.dword = config_number(value);
      break;
    case value_form::kHex16:
      *entry.word = config_hex(value);
      break;
    case value_form::kSwitch:
      *entry.byte = 1;
      break;
    case value_form::kText:
      kx_copy_text(entry.text, value, entry.text_size);
      break;
    case value_form::kPath:
      if (std::strlen(value) < entry.text_size) {
        kx_copy_text(entry.text, value, entry.text_size);
      } else if (config_deferred.refusal[0] == '\0') {
        std::snprintf(config_deferred.refusal, sizeof config_deferred.refusal,
                      "%s is longer than its %zu characters; give a shorter path (a link will do).\n",
                      kx_control.config_keywords[index], entry.text_size - 1);
      }
      break;
    case value_form::kColour:
      *entry.byte = static_cast<uint8_t>(kx_parse_colour(value, nullptr) & 0xFF);
      break;
    case value_form::kAction:
      entry.action(index, value);
      break;
  }
}

}  // namespace kestrix
