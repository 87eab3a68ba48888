// What the local terminal emulator's files share among themselves: the one
// state record and the handlers the byte loop dispatches to. Not for use
// outside door/term/emulator*.cpp (tests excepted).
//
// The emulator has two layers of state, as a terminal does: the escape
// parser (ESC, then "[" and parameters, then a final byte) and the command
// machine (AVATAR commands after Ctrl-V and Ctrl-Y, and the Ctrl-F/Ctrl-K
// information codes), each an enum plus fixed buffers. Everything lives in
// the record below and nothing on the stack between calls, so a sequence or
// command split across two texts resumes where it stopped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/avatar_commands.h"

namespace kestrix::emulator {

enum class Escape : uint8_t {
  kNone = 0,
  kAfterEsc = 1,
  kSequence = 2,  // after ESC and "["
};

// Where the command machine is: plain text, or which operand comes next.
enum class Command : uint8_t {
  kText = 0,
  kRepeatChar,  // Ctrl-Y: character, then count
  kRepeatCount,
  kAvatar,     // Ctrl-V: the command byte
  kAttribute,  // ^V^A attribute
  kMoveRow,    // ^V^H row, column
  kMoveColumn,
  kScrollLines,  // ^V^J / ^V^K lines, top, left, bottom, right
  kScrollTop,
  kScrollLeft,
  kScrollBottom,
  kScrollRight,
  kFillAttribute,  // ^V^L attribute, lines, columns; ^V^M adds a character
  kFillChar,
  kFillLines,
  kFillColumns,
  kPatternLength,  // ^V^Y length, pattern bytes, count
  kPatternBytes,
  kPatternCount,
  kInfoCode,    // after Ctrl-F
  kSystemCode,  // after Ctrl-K
};

constexpr size_t kParameterTextMax = 3;
constexpr size_t kParameterMax = 10;
constexpr size_t kPatternMax = host::kAvatarPatternMax;
constexpr int16_t kEmptyParameter = -1;
constexpr int16_t kQueryNineParameter = -2;  // the text "?9"
constexpr uint8_t kInitialClearAttribute = 7;

struct State {
  // Escape parser.
  Escape escape;
  char parameter_text[kParameterTextMax + 1];
  uint8_t parameter_text_length;
  int16_t parameters[kParameterMax];
  uint8_t parameter_count;

  // Command machine and its operands, in the order the commands take them.
  Command command;
  uint8_t lines;  // scroll commands read it as signed
  uint8_t top, left, bottom, right;
  uint8_t attribute;
  uint8_t fill_char;
  uint8_t row;
  uint8_t repeat_char;
  bool scroll_down;     // ^V^K rather than ^V^J
  bool fill_with_char;  // ^V^M rather than ^V^L
  char pattern[kPatternMax + 1];
  uint8_t pattern_length;
  uint8_t pattern_filled;

  bool insert_mode;
  uint8_t clear_attribute;
  uint8_t saved_column, saved_row;  // 1-based, for ESC [ s and ESC [ u
};

// No sequence or command in progress, insert mode off, clear-screen
// attribute 7, the saved cursor at the top-left.
constexpr State initial_state() {
  State initial{};
  initial.escape = Escape::kNone;
  initial.command = Command::kText;
  initial.insert_mode = false;
  initial.clear_attribute = kInitialClearAttribute;
  initial.saved_column = 1;
  initial.saved_row = 1;
  return initial;
}

extern State state;

// On: plain runs and whole ANSI sequences are drawn in stretches rather
// than byte by byte. The result is the same either way; tests and the fuzz
// target turn it off to compare the two.
extern bool fast_paths;

// The byte loop: `length` bytes of `text` (text[length] a NUL) through the
// parser and the command machine onto the screen, each forwarded to the
// caller when `forward_flag` is set and the handler lets it go.
void emulate(const char* text, size_t length, bool forward_flag);

// The most output kept for the unseen screen since its last full clear;
// more is drawn on the way (emulator_backlog.cpp).
constexpr size_t kKeptLimit = size_t{256} << 10;

// Keeps `length` bytes (text[length] a NUL) that are drawn without
// forwarding, while nobody sees the screen; false when they are to be
// drawn now, with the screen caught up.
bool keep_for_unseen_screen(const char* text, size_t length);
// emulator_reset() while the screen runs behind: the kept output restarts
// the emulator here.
void keep_restart();
// How many bytes are kept now (restart marks included).
size_t kept_output_size();

// The handlers of the byte loop. `forward` starts as the call's forward
// flag; a handler clears it for bytes that must not reach the caller.

// A byte while the escape state is kSequence.
void sequence_byte(uint8_t byte);
// The ANSI sequence whose parameters start at `parameters` (just after
// ESC and "["), acted on in one go when the text holds all of it up to the
// final byte, it holds no "?" and it is not dropped for its length: returns
// the byte after it. Otherwise null, with nothing done that the byte path
// would see, for the byte path to take from the ESC.
const uint8_t* whole_sequence(const uint8_t* parameters);
// A byte that reaches the command machine.
void command_byte(uint8_t byte, bool* forward);
// The information code after Ctrl-F and the system code after Ctrl-K.
void show_information(uint8_t code);
void run_system_code(uint8_t code);

// Draws one byte as an ordinary character (insert mode respected).
void draw_plain(uint8_t byte);
// The attribute on both sides of the emulator's bookkeeping: the control
// block's current_attribute and the local screen's.
void set_attribute(uint8_t attribute);
// One graphic-rendition value (ESC [ ... m) applied to the attribute; false
// for a value that changes nothing.
bool apply_rendition(int16_t value, uint8_t* attribute);

}  // namespace kestrix::emulator
