// DOOR.SYS in its two forms, told apart by the number of lines. The
// COM-port form ("COM1:", "COM1" or "COM0" on line 1) has 31 required lines
// and up to 52; lines the control block has no field for
// stay in saved-line slots for the write-back. The short form is five
// lines: name, port, speed, minutes, graphics.
#include <cstring>

#include "door/base/base.h"
#include "door/base/library_state.h"
#include "door/session/dropfile.h"
#include "door/session/dropfile_lines.h"
#include "door/term/output.h"
#include "kestrix/control.h"

namespace kestrix {

uint8_t doorsys_dte_mode = 0;

namespace {

using namespace dropfile_lines;

constexpr uint32_t kLockedDteRate = 19200;

// What line 5 held.
enum : uint8_t { kDteNumber = 0, kDteNo = 1, kDteYes = 2 };

constexpr int kRateSlot = 0;         // line 2
constexpr int kSecurityListSlot = 10;  // line 24, or the line after the list of line 23

void take_dte_line(char* line) {
  upper_case(line);
  if (std::strchr(line, 'N') != nullptr) {
    doorsys_dte_mode = kDteNo;
    kx_control.baud = number32(saved_lines[kRateSlot]);
  } else if (std::strchr(line, 'Y') != nullptr) {
    doorsys_dte_mode = kDteYes;
    kx_control.baud = kLockedDteRate;
  } else {
    doorsys_dte_mode = kDteNumber;
    kx_control.baud = number32(line);
  }
  if (is_local_port(kx_control.port_number)) kx_control.baud = 0;
}

void take_graphics_line(char* line) {
  upper_case(line);
  strip_line_feed(line);
  const bool rip = std::strcmp(line, "RIP") == 0;
  kx_control.caller_rip = rip ? 1 : 0;
  kx_control.caller_ansi = (rip || line[0] == 'G') ? 1 : 0;
}

// Line 36 shows that the file has the long form's names: take the birth
// date, sysop name and alias of lines 32, 35 and 36 from their slots.
void take_long_form_names(char*) {
  take_text(kx_control.caller_birth_date, saved_lines[7], 8);
  take_name(kx_control.operator_name, saved_lines[13], 39);
  take_name(kx_control.caller_alias, saved_lines[14], 35);
}

uint16_t unsigned16(const char* line) { return static_cast<uint16_t>(number16(line)); }

// Lines 2 to 23 (line 1 has been read to tell the form).
constexpr LineRule kLines2To23[] = {
    {kRateSlot, nullptr},                                                        // 2
    {1, nullptr},                                                                // 3
    {kNoSlot, [](char* l) { take_node(l, 4); }},                                 // 4
    {kNoSlot, take_dte_line},                                                    // 5
    {3, nullptr},                                                                // 6
    {4, nullptr},                                                                // 7
    {5, nullptr},                                                                // 8
    {22, nullptr},                                                               // 9
    {kNoSlot, [](char* l) { take_name(kx_control.caller_name, l, 35); }},        // 10
    {kNoSlot, [](char* l) { take_text(kx_control.caller_city, l, 25); }},        // 11
    {kNoSlot, [](char* l) { take_name(kx_control.caller_home_phone, l); }},      // 12
    {kNoSlot, [](char* l) { take_name(kx_control.caller_data_phone, l); }},      // 13
    {kNoSlot, [](char* l) { take_text(kx_control.caller_password, l, 15); }},    // 14
    {kNoSlot, [](char* l) { kx_control.caller_security = unsigned16(l); }},      // 15
    {kNoSlot, [](char* l) { kx_control.caller_call_count = number32(l); }},      // 16
    {kNoSlot, [](char* l) { take_name(kx_control.caller_last_date, l, 8); }},    // 17
    {kNoSlot, nullptr},                                                          // 18
    {kNoSlot, [](char* l) { kx_control.caller_minutes_left = minutes_left_from(l); }},  // 19
    {kNoSlot, take_graphics_line},                                               // 20
    {kNoSlot, [](char* l) { kx_control.caller_screen_rows = unsigned16(l); }},   // 21
    {8, nullptr},                                                                // 22
    {9, nullptr},  // 23: a list longer than the slot keeps 78 characters and a line feed
};

constexpr LineRule kLines25To31[] = {
    {kNoSlot, [](char* l) { take_name(kx_control.caller_expiry_date, l, 8); }},  // 25
    {kNoSlot, take_caller_record},                                               // 26
    {6, nullptr},                                                                // 27
    {kNoSlot, [](char* l) { kx_control.caller_uploads = number32(l); }},         // 28
    {kNoSlot, [](char* l) { kx_control.caller_downloads = number32(l); }},       // 29
    {kNoSlot, [](char* l) { kx_control.caller_today_kb = number32(l); }},        // 30
    {21, nullptr},                                                               // 31
};

// Read whether or not the file has them; a missing line leaves its slot
// empty.
constexpr LineRule kLines32To35[] = {
    {7, nullptr},   // 32
    {11, nullptr},  // 33
    {12, nullptr},  // 34
    {13, nullptr},  // 35
};

// The end of the file anywhere here ends the reader with success.
constexpr LineRule kLines36To52[] = {
    {14, take_long_form_names},                                                                // 36
    {kNoSlot, [](char* l) { take_text(kx_control.event_time, l, 5); }},                        // 37
    {kNoSlot, [](char* l) { kx_control.error_free_connection = (l[0] == 'y' || l[0] == 'Y'); }},  // 38
    {7, nullptr},                                                                              // 39
    {13, nullptr},                                                                             // 40
    {14, nullptr},                                                                             // 41
    {15, nullptr},                                                                             // 42
    {16, nullptr},                                                                             // 43
    {kNoSlot, [](char* l) { take_text(kx_control.login_time, l, 5); }},                        // 44
    {kNoSlot, [](char* l) { take_text(kx_control.caller_last_time, l, 5); }},                  // 45
    {18, nullptr},                                                                             // 46
    {19, nullptr},                                                                             // 47
    {kNoSlot, [](char* l) { kx_control.caller_upload_kb = number32(l); }},                     // 48
    {kNoSlot, [](char* l) { kx_control.caller_download_kb = number32(l); }},                   // 49
    {kNoSlot, [](char* l) { take_text(kx_control.caller_comment, l, 79); }},                   // 50
    {20, nullptr},                                                                             // 51
    {kNoSlot, [](char* l) {                                                                    // 52
       kx_control.caller_messages_posted = unsigned16(l);
       kx_control.dropfile_kind = kDropDoorSys52;
     }},
};

// The short form's lines 2 to 5.
constexpr LineRule kShortLines2To5[] = {
    {kNoSlot, [](char* l) { kx_control.port_number = static_cast<int8_t>(l[0] - '1'); }},  // 2
    {kNoSlot, [](char* l) {                                                                // 3
       kx_control.baud = number32(l);
       if (is_local_port(kx_control.port_number)) kx_control.baud = 0;
     }},
    {kNoSlot, [](char* l) { kx_control.caller_minutes_left = minutes_left_from(l); }},  // 4
    {kNoSlot, [](char* l) { kx_control.caller_ansi = l[0] == 'G' ? 1 : 0; }},  // 5
};

// The COM-port form has at least 31 lines, the short form five or six.
constexpr size_t kComPortFormLines = 31;

// "COM1:", "COM1" or "COM0" (BBSes write it with and without the colon).
bool is_com_port_line(const char* line) {
  return std::strncmp(line, "COM", 3) == 0 && line[3] >= '0' && line[3] <= '9';
}

// Counts the lines up to the form's threshold, then goes back to the start:
// the form is told by the length of the file, not by line 1's spelling.
size_t count_lines_up_to(host::Stream& file, size_t most) {
  char line[kScratchSize];
  size_t count = 0;
  while (count < most && read_whole_line(file, line, kScratchLimit)) ++count;
  file.seek(0, host::SeekFrom::kStart);
  file_ends_after(0);
  return count;
}

bool read_com_port_form(host::Stream& file, const char* first_line) {
  kx_control.dropfile_kind = kDropDoorSys;
  kx_control.port_number = port_from_com_line(first_line);
  if (read_lines(file, kLines2To23, RulesEnd::kRequired) != RulesResult::kAllRead) return false;
  // The list of line 23 may run on over several lines, each ending in a
  // comma; the first line without one is line 24.
  char line[kScratchSize];
  do {
    if (!read_whole_line(file, line, kScratchLimit)) return false;
    keep_in_slot(kSecurityListSlot, line);
  } while (std::strchr(line, ',') != nullptr);
  if (read_lines(file, kLines25To31, RulesEnd::kRequired) != RulesResult::kAllRead) return false;
  read_lines(file, kLines32To35, RulesEnd::kUnchecked);
  read_lines(file, kLines36To52, RulesEnd::kOptional);
  return true;
}

}  // namespace

bool load_door_sys(host::Stream& file) {
  if (!allocate_saved_lines()) return false;
  const size_t lines = count_lines_up_to(file, kComPortFormLines);
  char first[kScratchSize];
  if (!read_whole_line(file, first, kScratchLimit)) return false;
  if (lines >= kComPortFormLines) return read_com_port_form(file, first);
  // A COM-port form cut short is a broken file, not a short one.
  if (is_com_port_line(first)) {
    file_ends_after(static_cast<int>(lines));
    return false;
  }
  kx_control.dropfile_kind = kDropDoorSysShort;
  take_name(kx_control.caller_name, first, 35);
  return read_lines(file, kShortLines2To5, RulesEnd::kRequired) == RulesResult::kAllRead;
}

}  // namespace kestrix
