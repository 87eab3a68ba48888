// The information codes of older display files: Ctrl-F followed by a
// letter shows a piece of the caller's record, Ctrl-K followed by a letter
// a piece of system information (or ends the call). The emulator acts on
// them only while files are not sent raw; their texts always go to both the
// caller and the local screen, whatever the emulator's forwarding, because
// the caller's terminal cannot know the values.

#include <cstdint>
#include <cstring>

#include "door/base/upward.h"
#include "door/scrn/scrn.h"
#include "door/term/emulator_internal.h"
#include "door/term/format.h"
#include "door/term/output.h"
#include "kestrix/control.h"

namespace kestrix::emulator {
namespace {

// A control-block text field, shown even if a reader left it without its
// NUL.
template <size_t N>
void show_field(const char (&field)[N]) {
  char text[N + 1];
  std::memcpy(text, field, N);
  text[N] = '\0';
  kx_write_text(text);
}

void show_unsigned(uint32_t value) { kx_print_formatted("%lu", static_cast<unsigned long>(value)); }
void show_signed(int value) { kx_print_formatted("%d", value); }
void show_pair(uint32_t first, uint32_t second) {
  kx_print_formatted("%lu:%lu", static_cast<unsigned long>(first),
                     static_cast<unsigned long>(second));
}
void show_flag(bool on) { kx_write_text(on ? "ON" : "OFF"); }

// One byte of the caller's flag sets, bit 0 first: X set, - clear.
void show_flag_set(uint8_t flags) {
  char text[9];
  for (int bit = 0; bit < 8; ++bit) text[bit] = (flags >> bit) & 1 ? 'X' : '-';
  text[8] = '\0';
  kx_write_text(text);
}

void show_first_name() {
  char name[sizeof kx_control.caller_name + 1];
  std::memcpy(name, kx_control.caller_name, sizeof kx_control.caller_name);
  name[sizeof kx_control.caller_name] = '\0';
  name[std::strcspn(name, " ")] = '\0';
  kx_write_text(name);
}

bool bit(uint8_t flags, int number) { return (flags >> number) & 1; }

struct Code {
  char letter;
  void (*show)();
};

// Ctrl-F codes.
constexpr Code kInformationCodes[] = {
    {'A', [] { show_field(kx_control.caller_name); }},
    {'B', [] { show_field(kx_control.caller_city); }},
    {'C', [] { show_field(kx_control.caller_password); }},
    {'D', [] { show_field(kx_control.caller_data_phone); }},
    {'E', [] { show_field(kx_control.caller_home_phone); }},
    {'F', [] { show_field(kx_control.caller_last_date); }},
    {'G', [] { show_field(kx_control.caller_last_time); }},
    {'H', [] { show_flag_set(kx_control.caller_flag_sets[0]); }},
    {'I', [] { show_flag_set(kx_control.caller_flag_sets[1]); }},
    {'J', [] { show_flag_set(kx_control.caller_flag_sets[2]); }},
    {'K', [] { show_flag_set(kx_control.caller_flag_sets[3]); }},
    {'L', [] { show_unsigned(kx_control.caller_credit); }},
    {'M', [] { show_unsigned(kx_control.caller_messages_posted); }},
    {'N', [] { show_unsigned(kx_control.caller_last_read); }},
    {'O', [] { show_unsigned(kx_control.caller_security); }},
    {'P', [] { show_unsigned(kx_control.caller_call_count); }},
    {'Q', [] { show_unsigned(kx_control.caller_uploads); }},
    {'R', [] { show_unsigned(kx_control.caller_upload_kb); }},
    {'S', [] { show_unsigned(kx_control.caller_downloads); }},
    {'T', [] { show_unsigned(kx_control.caller_download_kb); }},
    {'U', [] { show_signed(kx_control.caller_minutes_used); }},
    {'V', [] { show_signed(static_cast<int16_t>(kx_control.caller_screen_rows)); }},
    {'W', show_first_name},
    {'X', [] { show_flag(kx_control.caller_ansi != 0); }},
    {'Y', [] { show_flag(bit(kx_control.caller_flags, 2)); }},
    {'Z', [] { show_flag(bit(kx_control.caller_flags, 1)); }},
    {'0', [] { show_flag(bit(kx_control.caller_flags, 6)); }},
    {'1', [] { show_flag(bit(kx_control.caller_flags, 7)); }},
    {'2', [] { show_flag(bit(kx_control.caller_flags2, 0)); }},
    {'3', [] { show_field(kx_control.caller_alias); }},
    {'4', [] { show_field(kx_control.caller_first_date); }},
    {'5', [] { show_field(kx_control.caller_birth_date); }},
    {'6', [] { show_field(kx_control.caller_expiry_date); }},
    {'8', [] { show_flag(bit(kx_control.caller_flags2, 1)); }},
    {'9', [] { show_pair(kx_control.caller_uploads, kx_control.caller_downloads); }},
    {':', [] { show_pair(kx_control.caller_upload_kb, kx_control.caller_download_kb); }},
    {';', [] { show_flag(bit(kx_control.caller_flags2, 2)); }},
};

// Ctrl-K codes. Q and R are the caller's time limit and the line's speed,
// which is what display files written for them expect to see.
constexpr Code kSystemCodes[] = {
    {'A', [] { show_unsigned(kx_control.board_call_count); }},
    {'B', [] { show_field(kx_control.last_caller_name); }},
    {'M', [] { show_signed(kx_control.caller_minutes_used); }},
    {'N', [] { kx_write_text("00"); }},
    {'O', [] { show_signed(kx_control.caller_minutes_left); }},
    {'Q', [] { show_signed(kx_control.caller_minutes_left); }},
    {'R', [] { show_unsigned(kx_control.baud); }},
    {'V',
     [] {
       // The caller's terminal is not told the event time.
       char time[sizeof kx_control.event_time + 1];
       std::memcpy(time, kx_control.event_time, sizeof kx_control.event_time);
       time[sizeof kx_control.event_time] = '\0';
       phys_write_string(time);
     }},
    {'X', [] { kestrix::end_session(2, 1); }},
};

template <size_t N>
void run_code(const Code (&codes)[N], uint8_t letter) {
  for (const Code& code : codes) {
    if (static_cast<uint8_t>(code.letter) == letter) {
      code.show();
      return;
    }
  }
}

}  // namespace

void show_information(uint8_t code) { run_code(kInformationCodes, code); }
void run_system_code(uint8_t code) { run_code(kSystemCodes, code); }

}  // namespace kestrix::emulator
