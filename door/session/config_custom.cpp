// The custom drop file: a BBS's own drop file, one item a line, whose layout
// the sysop describes in the configuration file ("CustomFileName", then one
// "CustomFileLine" keyword per line of the file, in the file's order).
//
// Each "CustomFileLine" takes the next line of the file and carries out the
// effect of its line kind, from a table indexed by kind number (the position
// in custom_line_kinds). A kind that matches no entry only uses the line up,
// so the n-th keyword always describes the n-th line: a line too long for
// the reader is skipped whole, never read as two.
//
// Offers: custom_file, find_custom_drop_file, open_custom_drop_file,
// take_custom_line.
#include <cstdint>
#include <cstring>
#include <iterator>

#include "door/base/base.h"
#include "door/base/library_state.h"
#include "door/session/config.h"
#include "door/session/config_internal.h"
#include "door/session/dropfile.h"
#include "door/session/dropfile_lines.h"
#include "door/term/output.h"
#include "door/util/util.h"
#include "host/stream.h"

namespace kestrix {
namespace {

host::Stream the_custom_file;

// At most 254 characters of a line count, as they always did.
constexpr size_t kCustomLineSize = 255;

enum class line_form : uint8_t {
  kIgnore,      // the line is only used up
  kFlag,        // config_flag into `byte`
  kNumber16,    // config_number, low 16 bits into `word`
  kName,        // proper-cased into `text`, at most `max_length` characters
  kAppendName,  // a blank and the proper-cased line appended, the whole at most `max_length`
  kText,        // unchanged into `text`, at most `max_length` characters
  kAction,
};

typedef void (*line_action)(const char* line);

struct line_kind_entry {
  line_form form;
  uint8_t* byte = nullptr;
  uint16_t* word = nullptr;
  char* text = nullptr;
  size_t max_length = 0;
  line_action action = nullptr;
};

constexpr line_kind_entry ignore() { return {.form = line_form::kIgnore}; }
constexpr line_kind_entry flag(uint8_t* field) { return {.form = line_form::kFlag, .byte = field}; }
constexpr line_kind_entry number16(uint16_t* field) { return {.form = line_form::kNumber16, .word = field}; }
template <size_t Max, size_t N>
constexpr line_kind_entry string_kind(line_form form, char (&field)[N]) {
  static_assert(Max < N, "the field must hold the longest value and its NUL");
  return {.form = form, .text = field, .max_length = Max};
}
template <size_t Max, size_t N>
constexpr line_kind_entry name(char (&field)[N]) { return string_kind<Max>(line_form::kName, field); }
template <size_t Max, size_t N>
constexpr line_kind_entry append_name(char (&field)[N]) { return string_kind<Max>(line_form::kAppendName, field); }
template <size_t Max, size_t N>
constexpr line_kind_entry unchanged(char (&field)[N]) { return string_kind<Max>(line_form::kText, field); }
constexpr line_kind_entry act(line_action action) { return {.form = line_form::kAction, .action = action}; }

// --- Actions ---

// Clamped as the drop files' times are: a generous custom file must not
// wrap into a negative time left.
void add_minutes(uint32_t minutes) {
  kx_control.caller_minutes_left =
      dropfile_lines::clamp_minutes_left(int64_t{kx_control.caller_minutes_left} + int64_t{minutes});
}

// COM1 is port 0; a line of 0 gives 0xFF, which session start takes as a
// local session.
void com_port(const char* line) { kx_control.port_number = static_cast<int8_t>(config_number(line) - 1); }
void fossil_port(const char* line) { kx_control.port_number = static_cast<int8_t>(config_number(line)); }
// The whole rate: today's lines run at 115200 and more, which a 16-bit
// field would turn into nonsense (49664).
void modem_bps(const char* line) { kx_control.baud = config_number(line); }
void local_mode(const char* line) {
  if (config_flag(line)) kx_control.baud = 0;
}

void hours_left(const char* line) {
  uint16_t n[3];
  config_times(&line, n);
  add_minutes(n[0] * 60u);
}

// "n" is minutes; "H:MM" is hours and minutes.
void minutes_left(const char* line) {
  uint16_t n[3];
  const int count = config_times(&line, n);
  add_minutes(count >= 2 ? n[0] * 60u + n[1] : n[0]);
}

// "n" seconds, "M:SS" or "H:MM:SS"; the odd seconds are dropped.
void seconds_left(const char* line) {
  uint16_t n[3];
  switch (config_times(&line, n)) {
    case 1:
      add_minutes(n[0] / 60u);
      break;
    case 2:
      add_minutes(n[0] + n[1] / 60u);
      break;
    case 3:
      add_minutes(n[0] * 60u + n[1] + n[2] / 60u);
      break;
    default:
      break;
  }
}

constexpr uint8_t kClearScreensFlag = 0x02;
void screen_clearing(const char* line) {
  if (config_flag(line)) {
    kx_control.caller_flags |= kClearScreensFlag;
  } else {
    kx_control.caller_flags &= static_cast<uint8_t>(~kClearScreensFlag);
  }
}

void node(const char* line) {
  const uint32_t node = config_number(line);
  node_from_config = node > INT32_MAX ? INT32_MAX : static_cast<int32_t>(node);
}

constexpr kx_control_record& k = kx_control;

// By kind number; the comments give the default kind.
constexpr line_kind_entry kLineKindTable[] = {
    ignore(),                          // 0 Ignore
    act(com_port),                     // 1 ComPort
    act(fossil_port),                  // 2 FossilPort
    act(modem_bps),                    // 3 ModemBPS
    act(local_mode),                   // 4 LocalMode
    name<34>(k.caller_name),           // 5 UserName
    name<34>(k.caller_name),           // 6 UserFirstName
    append_name<35>(k.caller_name),    // 7 UserLastName
    name<35>(k.caller_alias),          // 8 Alias
    act(hours_left),                   // 9 HoursLeft
    act(minutes_left),                 // 10 MinutesLeft
    act(seconds_left),                 // 11 SecondsLeft
    flag(&k.caller_ansi),              // 12 ANSI
    flag(&k.caller_avatar),            // 13 AVATAR
    flag(&k.more_prompts_on),          // 14 PagePausing
    number16(&k.caller_screen_rows),   // 15 ScreenLength
    act(screen_clearing),              // 16 ScreenClearing
    number16(&k.caller_security),      // 17 Security
    name<25>(k.caller_city),           // 18 City
    act(node),                         // 19 Node
    name<38>(k.operator_name),         // 20 SysopName
    name<38>(k.operator_name),         // 21 SysopFirstName
    append_name<39>(k.operator_name),  // 22 SysopLastName
    unchanged<39>(k.board_name),       // 23 SystemName
    flag(&k.caller_rip),               // 24 RIP
};
static_assert(std::size(kLineKindTable) == KX_CUSTOM_LINE_KIND_COUNT);

// Copies the proper-cased line after `length` characters already in
// `field`, cut at `max_length`.
void put_proper_cased(char* field, size_t length, size_t max_length, const char* line) {
  char proper[kCustomLineSize];
  kx_copy_text(proper, line, sizeof proper);
  kx_capitalise_name(proper);
  for (const char* from = proper; *from != '\0' && length < max_length; ++from) field[length++] = *from;
  field[length] = '\0';
}

void apply_line_kind(const line_kind_entry& entry, const char* line) {
  switch (entry.form) {
    case line_form::kIgnore:
      break;
    case line_form::kFlag:
      *entry.byte = config_flag(line) ? 1 : 0;
      break;
    case line_form::kNumber16:
      *entry.word = static_cast<uint16_t>(config_number(line));
      break;
    case line_form::kName:
      put_proper_cased(entry.text, 0, entry.max_length, line);
      break;
    case line_form::kAppendName: {
      size_t length = strnlen(entry.text, entry.max_length);
      if (length < entry.max_length) entry.text[length++] = ' ';
      put_proper_cased(entry.text, length, entry.max_length, line);
      break;
    }
    case line_form::kText:
      kx_copy_text(entry.text, line, entry.max_length + 1);
      break;
    case line_form::kAction:
      entry.action(line);
      break;
  }
}

// The next line of the custom file without its line feed; false at the
// end of the file. The rest of a longer line is skipped up to its line
// feed, so that it is not taken for the next line.
bool read_custom_line(char (&line)[kCustomLineSize]) {
  host::Stream& file = the_custom_file;
  if (!file.read_line(line, sizeof line)) return false;
  const size_t length = std::strlen(line);
  if (length > 0 && line[length - 1] == '\n') {
    line[length - 1] = '\0';
  } else {
    for (int c = file.get_char(); c >= 0 && c != '\n'; c = file.get_char()) {
    }
  }
  return true;
}

}  // namespace

host::Stream& custom_file() { return the_custom_file; }

bool open_custom_drop_file(const char* path) {
  if (the_custom_file.open(path, host::StreamOpen::kRead, host::StreamMode::kText) != host::kDosOk) return false;
  kx_control.dropfile_kind = kestrix::kDropCustom;
  kx_control.caller_flags = 6;
  kx_control.caller_screen_rows = 23;
  kx_control.caller_ansi = 1;
  kx_control.caller_rip = 0;
  kx_control.caller_avatar = 0;
  kx_control.more_prompts_on = 1;
  kx_control.page_duration = 15;
  kx_control.caller_minutes_left = 0;
  kx_copy_text(kx_control.caller_name, "Unknown User", sizeof kx_control.caller_name);
  kx_copy_text(kx_control.caller_city, "Unknown Location", sizeof kx_control.caller_city);
  kx_control.caller_security = 1;
  return true;
}

// A local session reads no drop file, so a "LocalMode" before this line
// makes it pointless, and a drop file named on the command line beats the
// configuration's own; one custom file per configuration.
void find_custom_drop_file(const char* name) {
  if (the_custom_file.is_open() || kx_control.force_local || kx_control.launch_dropfile[0] != '\0' ||
      *name == '\0')
    return;
  const char* const names[] = {name};
  char path[kFoundPathSize];
  if (locate_drop_file(names, 1, path, nullptr) < 0) return;
  open_custom_drop_file(path);
}

void take_custom_line(const char* kind) {
  if (!the_custom_file.is_open()) return;
  char line[kCustomLineSize];
  if (!read_custom_line(line)) return;

  char upper[kConfigLineSize];
  kx_copy_text(upper, kind, sizeof upper);
  for (char* c = upper; *c != '\0'; ++c)
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  for (int i = 0; i < KX_CUSTOM_LINE_KIND_COUNT; ++i) {
    if (std::strncmp(upper, kx_control.custom_line_kinds[i], KX_TABLE_ENTRY_SIZE) == 0) {
      apply_line_kind(kLineKindTable[i], line);
      return;
    }
  }
}

}  // namespace kestrix
