// What the local terminal emulator's files share among themselves: the one
// state record and the handlers of the tokens it acts on. Not for use
// outside door/term/emulator*.cpp (tests excepted).
//
// The emulator is a consumer of the one ANSI/AVATAR tokenizer
// (host/ansi_avatar_tokenizer.h): the tokenizer, in the emulator's dialect,
// cuts the output into text, control sequences and commands, and the
// handlers below draw them. Everything lives in the record below and
// nothing on the stack between calls, so a sequence or command split
// across two texts resumes where it stopped.
//
// The emulator's dialect, as it has always read its input: a parameter is
// at most 3 digits or "?" and there are at most 10 of them (one more drops
// the sequence, and what follows is text again); a parameter's value is its
// leading digits, -1 when empty, kQueryNineParameter for the text "?9".
// While files are not sent raw, Ctrl-F and Ctrl-K each take one operand
// (an information code) and neither reaches the caller.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "host/ansi_avatar_tokenizer.h"

namespace kestrix::emulator {

// The emulator's dialect: short parameters, no RIP lines, and, while files
// are not sent raw, the information codes as commands of one operand that
// the caller never sees. The unseen screen's read ahead reads kept output
// (sent raw) in it as well.
inline constexpr host::DialectCommand kInformationCodeCommands[] = {
    {host::kCtrlF, 1, true},
    {host::kCtrlK, 1, true},
};
inline constexpr host::DialectChoices kRawChoices = {
    .short_parameter_markers = "?",
    .longest_parameter = 3,
    .most_parameters = 10,
    .rip_lines = false,
};
inline constexpr host::DialectChoices kCodesChoices = {
    .commands = kInformationCodeCommands,
    .command_count = std::size(kInformationCodeCommands),
    .short_parameter_markers = "?",
    .longest_parameter = 3,
    .most_parameters = 10,
    .rip_lines = false,
};
inline constexpr host::Dialect kRawDialect = host::make_dialect(kRawChoices);
inline constexpr host::Dialect kCodesDialect = host::make_dialect(kCodesChoices);

constexpr int kEmptyParameter = -1;
constexpr int kQueryNineParameter = -2;  // the text "?9"
constexpr uint8_t kInitialClearAttribute = 7;

struct State {
  host::AnsiAvatarTokenizer tokenizer;
  bool insert_mode;
  uint8_t clear_attribute;
  uint8_t saved_column, saved_row;  // 1-based, for ESC [ s and ESC [ u
};

// No sequence or command in progress, insert mode off, clear-screen
// attribute 7, the saved cursor at the top-left.
constexpr State initial_state() {
  State initial{};
  initial.insert_mode = false;
  initial.clear_attribute = kInitialClearAttribute;
  initial.saved_column = 1;
  initial.saved_row = 1;
  return initial;
}

extern State state;

// On: text is drawn in runs with the screen's updates held, and sequences
// whole in the text are read in place. The result is the same either way;
// tests and the fuzz target turn it off (one byte at a time through the
// tokenizer, each drawn alone) to compare the two.
extern bool fast_paths;

// `length` bytes of `text` (text[length] a NUL) through the tokenizer onto
// the screen, and to the caller when `forward_flag` is set, except the
// bytes that a handler keeps from the caller, in one block (or a few).
void emulate(const char* text, size_t length, bool forward_flag);

// The most output kept for the unseen screen since its last full clear;
// more is drawn on the way (emulator_backlog.cpp).
constexpr size_t kKeptLimit = size_t{128} << 10;

// Keeps `length` bytes (text[length] a NUL) that are drawn without
// forwarding, while nobody sees the screen; false when they are to be
// drawn now, with the screen caught up.
bool keep_for_unseen_screen(const char* text, size_t length);
// emulator_reset() while the screen runs behind: the kept output restarts
// the emulator here.
void keep_restart();
// How many bytes are kept now (restart marks included).
size_t kept_output_size();

// The handlers (none reaches the kernel, but the codes').

// The ANSI control sequences: door/term/emulator_ansi.h.
// An AVATAR command after Ctrl-V, or a character repeat (emulator_avatar.cpp).
void act_on_avatar(const host::AvatarCommand& command);
// The information code after Ctrl-F and the system code after Ctrl-K
// (emulator_codes.cpp): these write to the caller and may run the kernel.
void show_information(uint8_t code);
void run_system_code(uint8_t code);

// Draws one byte as an ordinary character (insert mode respected).
void draw_plain(uint8_t byte);
// The attribute on both sides of the emulator's bookkeeping: the control
// block's current_attribute and the local screen's.
void set_attribute(uint8_t attribute);

}  // namespace kestrix::emulator
