// SFDOORS.DAT: 32 lines of caller and connection, and an optional 33rd.
// Lines the control block has no field for stay in saved-line slots for
// the write-back.
#include <cstdio>

#include "door/base/library_state.h"
#include "door/session/dropfile.h"
#include "door/session/dropfile_lines.h"
#include "door/util/util.h"
#include "kestrix/control.h"

namespace kestrix {
namespace {

using namespace dropfile_lines;

// Only the first letter counts: "TRUE", "True" and "t" are true, while "1", "yes" and an empty
// line are false.
bool is_true(const char* line) { return begins_with_upper(line, 'T'); }

// The line holds minutes after midnight. Whatever number it holds, the
// text is cut to what login_time has room for.
void take_login_time(const char* line) {
  // For example, 605 gives 605 / 60 = 10 and 605 % 60 = 5, so the text is "10:05".
  const int minutes = number16(line);
  char text[16];
  // Precision 2 pads with zeros to two digits ("%02.2d" in the format's
  // own description; the 0 flag adds nothing to a precision).
  std::snprintf(text, sizeof text, "%.2d:%.2d", minutes / 60, minutes % 60);
  kx_copy_text(kx_control.login_time, text, sizeof kx_control.login_time);
}

// The highest slot this format uses; keep_in_slot asserts that it is below kSavedLineCount.
constexpr int kLastSlot = 15;  // line 33

constexpr LineRule kSfdoorsLines[] = {
    {kNoSlot, take_caller_record},                                                              // 1
    {kNoSlot, [](char* l) { take_name(kx_control.caller_name, l, 35); }},                      // 2
    {kNoSlot, [](char* l) { take_name(kx_control.caller_password, l, 15); }},                  // 3
    {0, nullptr},                                                                               // 4
    {kNoSlot, [](char* l) { kx_control.baud = number32(l); }},                                 // 5
    {kNoSlot, [](char* l) { kx_control.port_number = static_cast<int8_t>(number16(l) - 1); }},  // 6
    {kNoSlot, [](char* l) { kx_control.caller_minutes_left = minutes_left_from(l); }},         // 7
    {13, nullptr},                                                                              // 8
    {14, nullptr},                                                                              // 9
    {kNoSlot, [](char* l) { kx_control.caller_ansi = is_true(l) ? 1 : 0; }},                   // 10
    {kNoSlot, [](char* l) { kx_control.caller_security = static_cast<uint16_t>(number16(l)); }},  // 11
    {kNoSlot, [](char* l) { kx_control.caller_uploads = number32(l); }},                       // 12
    {kNoSlot, [](char* l) { kx_control.caller_downloads = number32(l); }},                     // 13
    {1, nullptr},                                                                               // 14
    {2, [](char* l) { take_login_time(l); }},                                                   // 15
    {3, nullptr},                                                                               // 16
    {kNoSlot, [](char* l) { kx_control.sysop_next = is_true(l) ? 1 : 0; }},                    // 17
    {4, nullptr},                                                                               // 18
    {5, nullptr},                                                                               // 19
    {6, nullptr},                                                                               // 20
    {kNoSlot, [](char* l) { kx_control.error_free_connection = is_true(l) ? 1 : 0; }},         // 21
    {kNoSlot, [](char* l) { kx_control.caller_message_area = static_cast<uint16_t>(number16(l)); }},  // 22
    {kNoSlot, [](char* l) { kx_control.caller_file_area = static_cast<uint16_t>(number16(l)); }},     // 23
    {kNoSlot, [](char* l) { take_node(l, 24); }},                                              // 24
    {10, nullptr},                                                                              // 25
    {11, nullptr},                                                                              // 26
    {12, nullptr},                                                                              // 27
    {kNoSlot, [](char* l) { kx_control.caller_today_kb = number32(l); }},                      // 28
    {kNoSlot, [](char* l) { kx_control.caller_upload_kb = number32(l); }},                     // 29
    {kNoSlot, [](char* l) { kx_control.caller_download_kb = number32(l); }},                   // 30
    {kNoSlot, [](char* l) { take_name(kx_control.caller_home_phone, l); }},                    // 31
    {kNoSlot, [](char* l) { take_name(kx_control.caller_city, l, 25); }},                      // 32
};

constexpr LineRule kSfdoorsLastLine[] = {
    {kLastSlot, nullptr},  // 33, optional
};

}  // namespace

bool load_sfdoors_dat(host::Stream& file) {
  kx_control.dropfile_kind = kDropSfdoorsDat;
  // Must come before the first rule with a slot, since keep_in_slot asserts that saved_lines is
  // there.
  if (!allocate_saved_lines()) return false;
  // Fields set before a missing line keep their new values. A file of 20 lines fails here with a
  // count of 20 and the end flag set, from which describe_damage words its message.
  if (read_lines(file, kSfdoorsLines, RulesEnd::kRequired) != RulesResult::kAllRead) return false;
  saved_lines[kLastSlot][0] = '\0';
  // The result is not needed, as the file is complete with or without this line.
  read_lines(file, kSfdoorsLastLine, RulesEnd::kOptional);
  return true;
}

}  // namespace kestrix
