// ANSI/AVATAR tokenizer: the door's output cut into what a terminal acts on
// (plain text, control sequences, AVATAR commands with their operands and
// RIPscrip lines), for a consumer that draws, moves or rewrites by them.
// The output translator (the caller's wire) and the local terminal
// emulator (the sysop's screen) are its consumers.
//
// Principles of operation. The tokenizer knows the grammar and nothing of
// what a token means; its consumer knows the meanings and none of the
// grammar. It hands each token to the consumer through a const record of
// callbacks, the template argument of feed(): the record is a constant, so
// every call is a direct one, and the tokenizer itself is plain data
// (copied, it resumes from the copy). Its state is an enum plus
// fixed buffers, so a sequence, a command or a line cut between two pieces
// resumes where it stopped, and the tokens are the same wherever the input
// is cut (only a text run may come in more parts).
//
// Where terminals differ on the grammar, the record names a Dialect, a
// table of those choices: which text bytes begin a command of their own
// and with how many operands, which bytes carry a sequence's parameters,
// whether parameters are numbers of any length or short texts with limits,
// whether RIP lines may start. kStandardDialect is the caller's terminal.
//
// The grammar:
//   - ESC [ then parameter bytes (the dialect's; standard: 0x20-0x3F) and
//     an ending byte is a control sequence; it is acted on when the ending
//     byte is a final (0x40-0x7E) that the record names. Standard
//     parameters are numbers between semicolons; a "<", "=", ">" or "?"
//     among them marks the sequence private. Short parameters are at most
//     `longest_parameter` characters (digits and markers) each and at most
//     `most_parameters` of them: one character or separator more drops the
//     sequence at that byte, and what follows is text again. ESC followed
//     by any byte but "[" is a pair, handed on as such.
//   - Ctrl-V, a command byte and as many operands as host/avatar_commands.h
//     gives it (the pattern repeat: a length, the pattern, a count) is an
//     AVATAR command; a text byte that the dialect names (Ctrl-Y, the
//     character repeat, in every dialect) and its operands, a command of
//     the dialect. Every operand byte is an operand, an ESC or a line end
//     included.
//   - With RIP lines on (and possible in the dialect), a line that starts
//     with "!|" is RIPscrip up to its carriage return or line feed; a
//     backslash just before a line end continues the line past it.
//   - Everything else is text, handed on in runs. A run never holds a byte
//     that begins a token, and where RIP lines are possible a line end (CR,
//     LF, FF) always ends one: the consumer is offered the rest of the
//     input and takes text from it up to the first byte that the dialect's
//     ends_text() names (or earlier), as libvterm's parser lets its state
//     layer take what it can, so the text is read only once.
// Every byte reaches the consumer exactly once, in order: as text, or as
// `passed` bytes that belong to a sequence, command or RIP line, before the
// callback that acts on the whole token; the bytes of a command that the
// dialect holds back are not passed, the consumer sees them only in the
// command.
//
// Offers: AnsiAvatarTokenizer (feed, set_rip_lines, pending), its Callbacks
// record, Dialect and make_dialect, kStandardDialect, ControlSequence,
// AvatarCommand.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "host/avatar_commands.h"
#include "host/control_chars.h"

namespace host {

struct ControlSequence {
  static constexpr int kKept = 10;  // parameters kept; more are counted
  static constexpr int kLargest = 9999;
  static constexpr int kShortText = 3;  // the longest short parameter
  // -1 when empty, at most kLargest; standard parameters: the first two
  // are -1 also when not given.
  int parameters[kKept];
  int count;  // how many, kept or not
  bool private_marker;
  uint8_t final_byte;
  // Short parameters only: each one's characters, NUL-ended, when the
  // sequence holds a marker (private_marker); a number is the parameter's
  // leading digits then, 0 when it starts with a marker.
  char texts[kKept][kShortText + 1];
};

// An AVATAR command after Ctrl-V, or a command that a text byte of the
// dialect begins (Ctrl-Y: operands the character, then the count).
struct AvatarCommand {
  uint8_t introducer;  // kCtrlV, or the text byte
  uint8_t command;     // after Ctrl-V
  uint8_t operands[kAvatarMaxOperands];  // in the order they came
  uint8_t pattern[kAvatarPatternMax];    // the pattern repeat's pattern...
  uint8_t pattern_length;
  uint8_t pattern_count;                 // ...and its count
};

// The grammar's choices for one kind of terminal, made by make_dialect().
struct Dialect {
  // Text bytes that begin a command of their own: how many operand bytes
  // follow (0: the byte is no such command).
  std::array<uint8_t, 256> command_operands;
  // Of those, the commands whose bytes are not passed.
  std::array<bool, 256> held_back;
  // The bytes that carry a sequence's parameters; any other ends it.
  std::array<bool, 256> parameter_bytes;
  // 0: parameters are numbers of any length. Otherwise short parameters of
  // at most this many characters, and at most most_parameters of them.
  uint8_t longest_parameter;
  uint8_t most_parameters;
  bool rip_lines;  // whether set_rip_lines() can turn RIP lines on
  // The bytes that end a run of text, worked out from the above.
  std::array<bool, 256> text_stops;

  constexpr bool ends_text(uint8_t byte) const { return text_stops[byte]; }
};

struct DialectCommand {
  uint8_t introducer;
  uint8_t operands;
  bool held_back;
};

struct DialectChoices {
  // Text bytes that begin commands, besides Ctrl-Y.
  const DialectCommand* commands = nullptr;
  size_t command_count = 0;
  // Short parameters: their characters besides digits and ";" (none:
  // standard parameters, 0x20-0x3F)...
  const char* short_parameter_markers = nullptr;
  uint8_t longest_parameter = 0;
  uint8_t most_parameters = 0;  // ...and their limits
  bool rip_lines = true;
};

constexpr Dialect make_dialect(const DialectChoices& choices) {
  Dialect dialect{};
  dialect.command_operands[kCtrlY] = kRepeatOperands;
  for (size_t i = 0; i < choices.command_count; ++i) {
    const DialectCommand& command = choices.commands[i];
    dialect.command_operands[command.introducer] = command.operands;
    dialect.held_back[command.introducer] = command.held_back;
  }
  if (choices.short_parameter_markers == nullptr) {
    for (int byte = 0x20; byte <= 0x3F; ++byte) dialect.parameter_bytes[byte] = true;
  } else {
    for (int byte = '0'; byte <= '9'; ++byte) dialect.parameter_bytes[byte] = true;
    dialect.parameter_bytes[';'] = true;
    for (const char* marker = choices.short_parameter_markers; *marker != '\0'; ++marker) {
      dialect.parameter_bytes[static_cast<uint8_t>(*marker)] = true;
    }
    // Within what a ControlSequence holds.
    dialect.longest_parameter = std::min<uint8_t>(choices.longest_parameter, ControlSequence::kShortText);
    dialect.most_parameters = std::min<uint8_t>(choices.most_parameters, ControlSequence::kKept);
  }
  dialect.rip_lines = choices.rip_lines;
  dialect.text_stops[kEscape] = dialect.text_stops[kCtrlV] = true;
  for (int byte = 0; byte < 256; ++byte) {
    if (dialect.command_operands[byte] > 0) dialect.text_stops[byte] = true;
  }
  if (choices.rip_lines) {
    for (const uint8_t byte : {kCarriageReturn, kLineFeed, kFormFeed}) dialect.text_stops[byte] = true;
  }
  return dialect;
}

// The caller's terminal: standard parameters, Ctrl-Y the one command of
// its own, RIP lines possible.
inline constexpr Dialect kStandardDialect = make_dialect({});

class AnsiAvatarTokenizer {
 public:
  // What the consumer is told; `consumer` is the pointer given to feed().
  struct Callbacks {
    const Dialect* dialect;
    // Text from `bytes`: takes at least one byte and never one that
    // the dialect's ends_text() names, unless `length` is 1; returns how
    // many it took.
    size_t (*text)(void* consumer, const uint8_t* bytes, size_t length);
    // Bytes of a sequence, command or RIP line, as they arrive.
    void (*passed)(void* consumer, const uint8_t* bytes, size_t length);
    // A control sequence with a final byte that `acted_on` names (final
    // bytes only, 0x40-0x7E), after its bytes were passed. The others are
    // passed and not read.
    void (*sequence)(void* consumer, const ControlSequence& sequence);
    const std::array<bool, 256>* acted_on;
    // An AVATAR command or a command of the dialect with all its operands.
    void (*avatar)(void* consumer, const AvatarCommand& command);
    // The line end that ends a RIP line (after it was passed).
    void (*rip_line_end)(void* consumer);
    // ESC and the byte after it that is no "[", after both were passed
    // (may be null).
    void (*escape_pair)(void* consumer, uint8_t second) = nullptr;
    // Whether `text` may feed other output through this tokenizer before
    // it returns (a consumer whose text waits on the kernel, say).
    bool text_may_nest = true;
  };

  // Where the tokenizer stands between two bytes.
  enum class State : uint8_t {
    kText,
    kAfterEscape,
    kSequence,  // after ESC [
    kAvatar,    // after Ctrl-V: the command byte
    kOperands,  // `operands_left_` more operand bytes
    kPattern,   // the pattern repeat's pattern, then its count
    kRip,
  };

  void set_rip_lines(bool on) { rip_lines_ = on; }
  // kText unless a sequence, command or RIP line is in progress.
  State pending() const { return state_; }
  template <const Callbacks& callbacks>
  void feed(const uint8_t* bytes, size_t size, void* consumer);

 private:
  // How reading a sequence's parameters in place ended.
  enum class InPlace : uint8_t { kEnded, kDropped, kRanOut, kMarked };

  template <const Callbacks& callbacks>
  size_t text_run(const uint8_t* bytes, size_t at, size_t size, void* consumer);
  template <const Callbacks& callbacks>
  bool whole_sequence(const uint8_t* bytes, size_t* at, size_t size, void* consumer);
  template <const Callbacks& callbacks>
  void text_byte(const uint8_t* byte, void* consumer);
  template <const Callbacks& callbacks>
  size_t sequence_run(const uint8_t* bytes, size_t at, size_t size, void* consumer);
  void begin_sequence();
  template <const Callbacks& callbacks>
  void end_sequence(uint8_t byte, void* consumer);
  void read_parameter_byte(uint8_t byte);
  void read_parameters(const uint8_t* from, const uint8_t* to);
  bool read_short_byte(uint8_t byte, const Dialect& dialect);
  void finish_short_parameter();
  template <bool bounded>
  InPlace read_short_in_place(const uint8_t* bytes, size_t* at, size_t size, const Dialect& dialect);
  template <const Callbacks& callbacks>
  void begin_command(uint8_t command, void* consumer);
  template <const Callbacks& callbacks>
  void operand(uint8_t byte, void* consumer);
  template <const Callbacks& callbacks>
  size_t rip_run(const uint8_t* bytes, size_t at, size_t size, void* consumer);

  State state_ = State::kText;
  bool rip_lines_ = false;
  bool line_start_ = true;
  bool rip_bang_ = false;       // a "!" began the line: "|" makes it RIP
  bool rip_backslash_ = false;  // a RIP line goes on past the next line end
  bool held_back_ = false;      // the command's bytes are not passed
  ControlSequence sequence_{};
  // The short parameter being read: its characters so far, its leading
  // digits' value, whether only digits came yet.
  uint8_t short_length_ = 0;
  bool short_leading_ = true;
  int short_value_ = 0;
  AvatarCommand command_{};
  uint8_t operands_taken_ = 0;
  uint8_t operands_left_ = 0;
};

}  // namespace host

// The template bodies, instantiated where a consumer calls feed().
#include "host/ansi_avatar_tokenizer_code.h"
