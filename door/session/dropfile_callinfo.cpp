// CALLINFO.BBS: 31 lines, of which the door takes the caller, the port and
// the speed. Nothing of it is written back.
#include "door/base/base.h"
#include "door/session/dropfile.h"
#include "door/session/dropfile_lines.h"
#include "kestrix/control.h"

namespace kestrix {
namespace {

using namespace dropfile_lines;


// The cast keeps the low 16 bits and checks no range, so a result of -1 from number16 would be
// stored as 65535.
uint16_t unsigned16(const char* line) { return static_cast<uint16_t>(number16(line)); }

// An entry's position is its line number, so the entries with no function hold the places of lines
// the door skips; dropping one would shift every later rule onto the wrong line. No entry names a
// slot, which is why load_callinfo_bbs can do without the allocate_saved_lines call that
// load_chain_txt makes first.
constexpr LineRule kCallinfoLines[] = {
    {kNoSlot, [](char* l) { take_name(kx_control.caller_name, l, 35); }},        // 1
    {kNoSlot, nullptr},                                                          // 2
    {kNoSlot, [](char* l) { take_name(kx_control.caller_city, l, 25); }},        // 3
    {kNoSlot, [](char* l) { kx_control.caller_security = unsigned16(l); }},      // 4
    {kNoSlot, [](char* l) { kx_control.caller_minutes_left = minutes_left_from(l); }},  // 5
    {kNoSlot, [](char* l) { kx_control.caller_ansi = l[0] == 'M' ? 0 : 1; }},    // 6: COLOR or MONO
    {kNoSlot, [](char* l) { take_name(kx_control.caller_password, l, 15); }},    // 7
    {kNoSlot, nullptr},                                                          // 8
    {kNoSlot, nullptr},                                                          // 9
    {kNoSlot, nullptr},                                                          // 10
    {kNoSlot, nullptr},                                                          // 11
    {kNoSlot, nullptr},                                                          // 12
    {kNoSlot, nullptr},                                                          // 13
    {kNoSlot, nullptr},                                                          // 14
    {kNoSlot, nullptr},                                                          // 15
    {kNoSlot, nullptr},                                                          // 16
    {kNoSlot, [](char* l) { take_name(kx_control.caller_home_phone, l); }},      // 17
    {kNoSlot, nullptr},                                                          // 18
    {kNoSlot, nullptr},                                                          // 19
    {kNoSlot, nullptr},                                                          // 20
    {kNoSlot, nullptr},                                                          // 21
    {kNoSlot, nullptr},                                                          // 22
    {kNoSlot, [](char* l) { kx_control.caller_screen_rows = unsigned16(l); }},   // 23
    {kNoSlot, nullptr},                                                          // 24
    {kNoSlot, nullptr},                                                          // 25
    {kNoSlot, nullptr},                                                          // 26
    {kNoSlot, nullptr},                                                          // 27
    {kNoSlot, nullptr},                                                          // 28: LOCAL or REMOTE
    {kNoSlot, [](char* l) { kx_control.port_number = port_from_com_line(l); }},  // 29: COM0 is local
    {kNoSlot, nullptr},                                                          // 30
    // A local call still gives a rate here; COM0 makes the session local.
    {kNoSlot, [](char* l) {                                                      // 31
       // Read as 32 bits, because a rate such as 115200 does not fit in 16 and would be cut to
       // 49664.
       kx_control.baud = number32(l);
       if (is_local_port(kx_control.port_number)) kx_control.baud = 0;
     }},
};

}  // namespace

// Succeeds only when all 31 lines could be read. The kind is set before reading and the rules
// write straight into kx_control, so a false return undoes nothing here, whereas load_door32_sys
// gathers its values first. The kind later leads form_of_kind to a form with no lines to write
// back.
bool load_callinfo_bbs(host::Stream& file) {
  kx_control.dropfile_kind = kDropCallinfoBbs;
  return read_lines(file, kCallinfoLines, RulesEnd::kRequired) == RulesResult::kAllRead;
}

}  // namespace kestrix
