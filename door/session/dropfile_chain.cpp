// CHAIN.TXT: thirty lines of caller, terminal and connection. Lines the
// control block has no field for stay in saved-line slots for the
// write-back; lines after the thirtieth are not read.
#include "door/base/library_state.h"
#include "door/session/dropfile.h"
#include "door/session/dropfile_lines.h"
#include "kestrix/control.h"

namespace kestrix {

uint16_t chain_cosysop = 0;
uint16_t chain_sysop = 0;

namespace {

using namespace dropfile_lines;

constexpr uint8_t low8(int16_t value) { return static_cast<uint8_t>(value); }

constexpr LineRule kChainLines[] = {
    {kNoSlot, take_caller_record},                                                              // 1
    {kNoSlot, [](char* l) { take_name(kx_control.caller_alias, l); }},                         // 2
    {kNoSlot, [](char* l) { take_name(kx_control.caller_name, l); }},                          // 3
    {kNoSlot, [](char* l) { take_name(kx_control.caller_call_sign, l); }},                     // 4
    {0, nullptr},                                                                               // 5
    // An empty line gives no sex rather than a line feed, which the
    // write-back would turn into an extra line.
    {kNoSlot, [](char* l) { kx_control.caller_sex = l[0] == '\n' ? '\0' : l[0]; }},            // 6
    {1, nullptr},                                                                               // 7
    {kNoSlot, [](char* l) { take_text(kx_control.caller_last_date, l, 8); }},                  // 8
    {kNoSlot, [](char* l) { kx_control.caller_screen_width = low8(number16(l)); }},            // 9
    {kNoSlot, [](char* l) { kx_control.caller_screen_rows = static_cast<uint16_t>(number16(l)); }},  // 10
    {kNoSlot, [](char* l) { kx_control.caller_security = static_cast<uint16_t>(number16(l)); }},     // 11
    {kNoSlot, [](char* l) { chain_cosysop = static_cast<uint16_t>(number16(l)); }},            // 12
    {kNoSlot, [](char* l) { chain_sysop = static_cast<uint16_t>(number16(l)); }},              // 13
    {kNoSlot, [](char* l) { kx_control.caller_ansi = low8(number16(l)); }},                    // 14
    {kNoSlot, nullptr},                                                                         // 15
    // Seconds left, up to a whole day (86400) and more: wide before the
    // division, or a day of time would come out as 347 minutes.
    {kNoSlot, [](char* l) { kx_control.caller_minutes_left = minutes_left_from_seconds(l); }},  // 16
    {3, nullptr},                                                                               // 17
    {4, nullptr},                                                                               // 18
    {5, nullptr},                                                                               // 19
    {kNoSlot, [](char* l) { kx_control.baud = number32(l); }},  // 20: "KB" (local) reads as 0
    {kNoSlot, [](char* l) { kx_control.port_number = static_cast<int8_t>(number16(l) - 1); }},  // 21
    {6, nullptr},                                                                               // 22
    // Some BBS packages put a name here; it is cut to the password's room.
    {kNoSlot, [](char* l) { take_name(kx_control.caller_password, l); }},                      // 23
    {2, nullptr},                                                                               // 24
    {7, nullptr},                                                                               // 25
    {8, nullptr},                                                                               // 26
    {9, nullptr},                                                                               // 27
    {10, nullptr},                                                                              // 28
    {11, nullptr},                                                                              // 29
    {12, nullptr},                                                                              // 30
};

}  // namespace

bool load_chain_txt(host::Stream& file) {
  kx_control.dropfile_kind = kDropChainTxt;
  if (!allocate_saved_lines()) return false;
  return read_lines(file, kChainLines, RulesEnd::kRequired) == RulesResult::kAllRead;
}

}  // namespace kestrix
