// What the output primitives share among themselves: the builders of the
// bytes the caller receives, kept apart from the sending so that each wire
// form can be checked on its own, and the kernel throttle of single-byte
// output.
//
// Every builder is pure: it reads only its arguments and writes only the
// buffer it is given (or the module's own buffer it names), and sends
// nothing. The operations in output_*.cpp send what the builders return
// through kx_write_block with local echo off and draw the local side
// themselves.
//
// Offers:
//   colour        colour_change, build_colour_change, ansi_foreground_code
//   repeat        repeat_sequence, build_repeat
//   clear         kMaxClearCommands, build_clear_commands
//   throttle      kernel_step_due
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kestrix::output {

// --- Colour ---

// Room for the longest select-graphic-rendition sequence, with space to
// spare: ESC [ 0;5;1;37;47 m is 16 bytes.
constexpr size_t kAnsiSequenceSize = 40;

// What one colour change does, given the caller's terminal.
struct colour_change {
  bool accepted;    // false: neither ANSI nor AVATAR; nothing changes
  bool make_current;  // current_attribute and the local attribute take A
  size_t length;    // bytes to send (0 = none)
  char bytes[kAnsiSequenceSize];
};

// The ANSI colour code of PC colour number 0-7 (black, blue, green, cyan,
// red, magenta, brown, grey): 30-37; a background adds 10.
uint8_t ansi_foreground_code(uint8_t colour);

// Decides the change from the current attribute (-1 unknown) to `wanted`
// (not -1), for a caller with the given terminal flags. AVATAR is tried
// before ANSI.
colour_change build_colour_change(int16_t current, uint8_t wanted, bool avatar, bool ansi,
                                  bool full_colour_codes);

// --- Repeated characters ---

constexpr size_t kRepeatPrefixSize = 3;  // AVATAR/0: 0x19, character, count

struct repeat_sequence {
  const char* local_text;  // `count` copies of the character, NUL-terminated
  const char* send;        // what the caller receives
  int16_t send_length;
};

// Fills the module's repeat buffer for `count` (1-255) copies of `ch`. The
// pointers stay valid until the next call.
repeat_sequence build_repeat(uint8_t ch, uint8_t count, bool avatar);

// --- Clearing the screen ---

constexpr size_t kMaxClearCommands = 3;

// The commands that clear the caller's screen, in the order they go out:
// the RIPscrip window resets for a RIP caller (the text window one unless
// it is to be kept), then the form feed every terminal clears on. Returns
// how many were written to `commands`.
size_t build_clear_commands(bool rip, bool rip_keep_text_window,
                            std::string_view commands[kMaxClearCommands]);

// --- Throttle ---

// Single-byte output runs the kernel only once the BIOS tick count has
// moved 4 ticks past the kernel's last step, or has fallen below it (the
// count wraps at midnight).
bool kernel_step_due(uint32_t now_ticks, uint32_t last_step_ticks);

}  // namespace kestrix::output
