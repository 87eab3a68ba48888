// DORINFOn.DEF: the BBS, the sysop, the port and speed, and the caller in
// twelve lines. Also read after EXITINFO.BBS, whose values it replaces for
// the fields both carry. Nothing of it is written back.
#include <cstring>

#include "door/base/base.h"
#include "door/base/library_state.h"
#include "door/session/dropfile.h"
#include "door/session/dropfile_lines.h"
#include "door/term/output.h"
#include "kestrix/control.h"

namespace kestrix {
namespace {

using namespace dropfile_lines;


// A second name line adds a blank and its first `count` characters.
template <size_t N>
void append_name(char (&field)[N], char* line, size_t count) {
  kx_capitalise_name(line);
  if (line[0] == '\0') return;
  const size_t length = std::strlen(field);
  if (length + 1 >= N) return;
  field[length] = ' ';
  take_text(field + length + 1, N - length - 1, line, count);
}

constexpr LineRule kDorinfoLines[] = {
    {kNoSlot, [](char* l) { take_text(kx_control.board_name, l, 39); }},                   // 1
    {kNoSlot, [](char* l) { take_name(kx_control.operator_name, l, 19); }},                // 2
    {kNoSlot, [](char* l) { append_name(kx_control.operator_name, l, 19); }},              // 3
    {kNoSlot, [](char* l) { kx_control.port_number = port_from_com_line(l); }},            // 4
    // Line 5 ("2400 BAUD,N,8,1") is read whole; the slot keeps what fits.
    {0, [](char* l) {                                                                       // 5
       kx_control.baud = number32(l);
       if (is_local_port(kx_control.port_number)) kx_control.baud = 0;
     }},
    {1, nullptr},                                                                           // 6
    {kNoSlot, [](char* l) { take_name(kx_control.caller_name, l, 17); }},                  // 7
    {kNoSlot, [](char* l) { append_name(kx_control.caller_name, l, 17); }},                // 8
    {kNoSlot, [](char* l) { take_name(kx_control.caller_city, l, 25); }},                  // 9
    {kNoSlot, [](char* l) { kx_control.caller_ansi = l[0] == '0' ? 0 : 1; }},              // 10
    {kNoSlot, [](char* l) { kx_control.caller_security = static_cast<uint16_t>(number16(l)); }},  // 11
    {kNoSlot, [](char* l) { kx_control.caller_minutes_left = minutes_left_from(l); }},     // 12
};

}  // namespace

bool load_dorinfo(host::Stream& file) {
  if (!allocate_saved_lines()) return false;
  return read_lines(file, kDorinfoLines, RulesEnd::kRequired) == RulesResult::kAllRead;
}

}  // namespace kestrix
