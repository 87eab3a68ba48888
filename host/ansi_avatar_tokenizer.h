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

// The tokenizer's code is here, instantiated where its consumer calls
// feed() with its record of callbacks.

namespace tokenizer_bytes {

inline bool line_end(uint8_t byte) { return byte == kCarriageReturn || byte == kLineFeed; }

}  // namespace tokenizer_bytes

template <const AnsiAvatarTokenizer::Callbacks& callbacks>
void AnsiAvatarTokenizer::feed(const uint8_t* bytes, size_t size, void* consumer) {
  constexpr const Dialect& dialect = *callbacks.dialect;
  for (size_t at = 0; at < size;) {
    switch (state_) {
      case State::kText:
        if (dialect.rip_lines && (line_start_ || rip_bang_)) {
          text_byte<callbacks>(bytes + at, consumer);
          ++at;
        } else if (!dialect.ends_text(bytes[at])) {
          at = text_run<callbacks>(bytes, at, size, consumer);
        } else {
          text_byte<callbacks>(bytes + at, consumer);
          ++at;
        }
        break;
      case State::kAfterEscape:
        callbacks.passed(consumer, bytes + at, 1);
        if (bytes[at] == '[') {
          begin_sequence();
        } else {
          state_ = State::kText;
          if constexpr (callbacks.escape_pair != nullptr) callbacks.escape_pair(consumer, bytes[at]);
        }
        ++at;
        break;
      case State::kSequence:
        at = sequence_run<callbacks>(bytes, at, size, consumer);
        break;
      case State::kAvatar:
        callbacks.passed(consumer, bytes + at, 1);
        begin_command<callbacks>(bytes[at], consumer);
        ++at;
        break;
      case State::kOperands:
      case State::kPattern:
        if (!held_back_) callbacks.passed(consumer, bytes + at, 1);
        operand<callbacks>(bytes[at], consumer);
        ++at;
        break;
      case State::kRip:
        at = rip_run<callbacks>(bytes, at, size, consumer);
        break;
    }
  }
}

// Plain text up to the next byte that starts a token or ends a line; whole
// sequences met on the way are read in place. Most of a display file.
template <const AnsiAvatarTokenizer::Callbacks& callbacks>
size_t AnsiAvatarTokenizer::text_run(const uint8_t* bytes, size_t at, size_t size,
                                     void* consumer) {
  constexpr const Dialect& dialect = *callbacks.dialect;
  while (at < size) {
    if (!dialect.ends_text(bytes[at])) {
      at += callbacks.text(consumer, bytes + at, size - at);
      // Other output run through this tokenizer meanwhile: it goes on
      // from where that left it.
      if (callbacks.text_may_nest && state_ != State::kText) return at;
    }
    if (at + 1 >= size || bytes[at] != kEscape || bytes[at + 1] != '[') return at;
    if (!whole_sequence<callbacks>(bytes, &at, size, consumer)) return at;
  }
  return at;
}

// A sequence whole in the input goes on in one piece, and its parameters
// are read in one go; *at moves past it. False when the input cuts it (or,
// short, it holds a marker): it is left in kSequence, for the byte path.
template <const AnsiAvatarTokenizer::Callbacks& callbacks>
bool AnsiAvatarTokenizer::whole_sequence(const uint8_t* bytes, size_t* at, size_t size,
                                         void* consumer) {
  constexpr const Dialect& dialect = *callbacks.dialect;
  const size_t start = *at;
  size_t end = start + 2;
  if constexpr (dialect.longest_parameter > 0) {
    // Short parameters end or drop the sequence within a known length:
    // with that much input left, no byte needs a test for its end.
    constexpr size_t kLongest = 2 + (dialect.most_parameters + 1) * (dialect.longest_parameter + 1);
    const InPlace read = size - start > kLongest ? read_short_in_place<false>(bytes, &end, size, dialect)
                                                 : read_short_in_place<true>(bytes, &end, size, dialect);
    switch (read) {
      case InPlace::kEnded:
        break;
      case InPlace::kDropped:
        callbacks.passed(consumer, bytes + start, end + 1 - start);
        *at = end + 1;
        return true;
      case InPlace::kRanOut:
      case InPlace::kMarked:
        // Read again byte by byte, from the first parameter byte.
        begin_sequence();
        callbacks.passed(consumer, bytes + start, 2);
        *at = start + 2;
        return false;
    }
    callbacks.passed(consumer, bytes + start, end + 1 - start);
    *at = end + 1;
    if ((*callbacks.acted_on)[bytes[end]]) {
      sequence_.private_marker = false;
      sequence_.final_byte = bytes[end];
      callbacks.sequence(consumer, sequence_);
    }
    return true;
  } else {
    begin_sequence();
    while (end < size && dialect.parameter_bytes[bytes[end]]) ++end;
    if (end == size) {
      for (size_t i = start + 2; i < end; ++i) read_parameter_byte(bytes[i]);
      callbacks.passed(consumer, bytes + start, end - start);
      *at = end;
      return false;
    }
    callbacks.passed(consumer, bytes + start, end + 1 - start);
    state_ = State::kText;
    *at = end + 1;
    if ((*callbacks.acted_on)[bytes[end]]) {
      read_parameters(bytes + start + 2, bytes + end);
      end_sequence<callbacks>(bytes[end], consumer);
    }
    return true;
  }
}

template <const AnsiAvatarTokenizer::Callbacks& callbacks>
void AnsiAvatarTokenizer::text_byte(const uint8_t* byte, void* consumer) {
  constexpr const Dialect& dialect = *callbacks.dialect;
  if constexpr (dialect.rip_lines) {
    const bool at_line_start = line_start_;
    line_start_ = false;
    if (rip_bang_) {
      rip_bang_ = false;
      if (*byte == '|') {
        callbacks.passed(consumer, byte, 1);
        state_ = State::kRip;
        rip_backslash_ = false;
        return;
      }
    }
    switch (*byte) {
      case kCarriageReturn:
      case kLineFeed:
      case kFormFeed:
        line_start_ = true;
        break;
      case '!':
        rip_bang_ = rip_lines_ && at_line_start;
        break;
      default:
        break;
    }
  }
  switch (*byte) {
    case kEscape:
      callbacks.passed(consumer, byte, 1);
      state_ = State::kAfterEscape;
      return;
    case kCtrlV:
      callbacks.passed(consumer, byte, 1);
      state_ = State::kAvatar;
      return;
    default:
      break;
  }
  if (const uint8_t operands = dialect.command_operands[*byte]; operands > 0) {
    held_back_ = dialect.held_back[*byte];
    if (!held_back_) callbacks.passed(consumer, byte, 1);
    command_.introducer = *byte;
    operands_taken_ = 0;
    operands_left_ = operands;
    state_ = State::kOperands;
    return;
  }
  callbacks.text(consumer, byte, 1);
}

inline void AnsiAvatarTokenizer::begin_sequence() {
  state_ = State::kSequence;
  sequence_.count = 0;
  sequence_.private_marker = false;
  short_length_ = 0;
  short_leading_ = true;
  short_value_ = 0;
}

inline void AnsiAvatarTokenizer::read_parameter_byte(uint8_t byte) {
  ControlSequence& s = sequence_;
  if (byte >= '0' && byte <= '9') {
    if (s.count == 0) {
      s.count = 1;
      s.parameters[0] = -1;
    }
    if (s.count <= ControlSequence::kKept) {
      int& value = s.parameters[s.count - 1];
      value = (value < 0 ? 0 : value) * 10 + (byte - '0');
      if (value > ControlSequence::kLargest) value = ControlSequence::kLargest;
    }
  } else if (byte == ';') {
    if (s.count == 0) {
      s.count = 1;
      s.parameters[0] = -1;
    }
    if (s.count < ControlSequence::kKept) s.parameters[s.count] = -1;
    ++s.count;
  } else if (byte >= 0x3C) {  // < = > ?
    s.private_marker = true;
  }  // intermediate bytes 0x20-0x2F and ":" carry no number
}

// As read_parameter_byte() on each byte from `from` up to `to`, for a
// sequence just begun, with the numbers kept in registers on the way.
inline void AnsiAvatarTokenizer::read_parameters(const uint8_t* from, const uint8_t* to) {
  ControlSequence& s = sequence_;
  int count = 0;
  int value = -1;  // of parameter count - 1
  bool private_marker = false;
  for (; from < to; ++from) {
    const uint8_t byte = *from;
    if (const unsigned digit = byte - unsigned{'0'}; digit <= 9) {
      if (count == 0) count = 1;
      if (count <= ControlSequence::kKept) {
        value = (value < 0 ? 0 : value) * 10 + static_cast<int>(digit);
        if (value > ControlSequence::kLargest) value = ControlSequence::kLargest;
      }
    } else if (byte == ';') {
      if (count == 0) count = 1;
      if (count <= ControlSequence::kKept) s.parameters[count - 1] = value;
      value = -1;
      ++count;
    } else if (byte >= 0x3C) {
      private_marker = true;
    }
  }
  if (count >= 1 && count <= ControlSequence::kKept) s.parameters[count - 1] = value;
  s.count = count;
  s.private_marker = private_marker;
}

// A short parameter ends at its separator, or at the sequence's end when
// it has characters: the count is of those ended.
inline void AnsiAvatarTokenizer::finish_short_parameter() {
  ControlSequence& s = sequence_;
  if (short_length_ == 0) s.texts[s.count][0] = '\0';
  s.parameters[s.count++] = short_length_ == 0 ? -1 : short_value_;
  short_length_ = 0;
  short_leading_ = true;
  short_value_ = 0;
}

// One byte of short parameters; false when it drops the sequence (a
// separator past the most parameters, a character past the longest).
inline bool AnsiAvatarTokenizer::read_short_byte(uint8_t byte, const Dialect& dialect) {
  ControlSequence& s = sequence_;
  if (byte == ';') {
    if (s.count >= dialect.most_parameters) return false;
    finish_short_parameter();
    return true;
  }
  if (short_length_ >= dialect.longest_parameter) return false;
  // Past the most parameters the characters are read and not kept.
  if (s.count < ControlSequence::kKept) {
    s.texts[s.count][short_length_] = static_cast<char>(byte);
    s.texts[s.count][short_length_ + 1] = '\0';
  }
  ++short_length_;
  if (const unsigned digit = byte - unsigned{'0'}; digit <= 9) {
    if (short_leading_) short_value_ = short_value_ * 10 + static_cast<int>(digit);
  } else {
    short_leading_ = false;
    s.private_marker = true;
  }
  return true;
}

// Short parameters of digits read in place from bytes[*at], the values in
// registers; *at ends at the byte that ends or drops the sequence. A marker
// or the end of the input leaves the sequence to the byte path.
template <bool bounded>
inline AnsiAvatarTokenizer::InPlace AnsiAvatarTokenizer::read_short_in_place(
    const uint8_t* bytes, size_t* at, size_t size, const Dialect& dialect) {
  ControlSequence& s = sequence_;
  int count = 0;
  for (size_t i = *at;;) {
    // One parameter's digits, then what follows them.
    const size_t digits = i;
    int value = 0;
    for (unsigned digit; (!bounded || i < size) && (digit = bytes[i] - unsigned{'0'}) <= 9; ++i) {
      if (i - digits == dialect.longest_parameter) {
        *at = i;
        return InPlace::kDropped;
      }
      value = value * 10 + static_cast<int>(digit);
    }
    if (bounded && i == size) return InPlace::kRanOut;
    const uint8_t byte = bytes[i];
    const bool empty = i == digits;
    if (byte == ';') {
      if (count >= dialect.most_parameters) {
        *at = i;
        return InPlace::kDropped;
      }
      s.parameters[count++] = empty ? -1 : value;
      ++i;
      continue;
    }
    if (dialect.parameter_bytes[byte]) return InPlace::kMarked;
    if (!empty && count < dialect.most_parameters) s.parameters[count++] = value;
    s.count = count;
    *at = i;
    return InPlace::kEnded;
  }
}

// The sequence's bytes from bytes[at]: passed in one piece up to its
// ending byte (or the one that drops it) or the end of the input.
template <const AnsiAvatarTokenizer::Callbacks& callbacks>
size_t AnsiAvatarTokenizer::sequence_run(const uint8_t* bytes, size_t at, size_t size,
                                         void* consumer) {
  constexpr const Dialect& dialect = *callbacks.dialect;
  const size_t start = at;
  for (; at < size && dialect.parameter_bytes[bytes[at]]; ++at) {
    if constexpr (dialect.longest_parameter > 0) {
      if (!read_short_byte(bytes[at], dialect)) {
        callbacks.passed(consumer, bytes + start, at + 1 - start);
        state_ = State::kText;
        return at + 1;
      }
    } else {
      read_parameter_byte(bytes[at]);
    }
  }
  if (at == size) {
    if (at > start) callbacks.passed(consumer, bytes + start, at - start);
    return at;
  }
  callbacks.passed(consumer, bytes + start, at + 1 - start);
  end_sequence<callbacks>(bytes[at], consumer);
  return at + 1;
}

// A byte that is no parameter ends the sequence; only a final byte makes it
// one to act on.
template <const AnsiAvatarTokenizer::Callbacks& callbacks>
void AnsiAvatarTokenizer::end_sequence(uint8_t byte, void* consumer) {
  constexpr const Dialect& dialect = *callbacks.dialect;
  state_ = State::kText;
  if (!(*callbacks.acted_on)[byte]) return;
  if constexpr (dialect.longest_parameter > 0) {
    if (short_length_ > 0 && sequence_.count < dialect.most_parameters) finish_short_parameter();
  }
  sequence_.final_byte = byte;
  if constexpr (dialect.longest_parameter == 0) {
    if (sequence_.count == 0) sequence_.parameters[0] = -1;
    if (sequence_.count < 2) sequence_.parameters[1] = -1;
  }
  callbacks.sequence(consumer, sequence_);
}

template <const AnsiAvatarTokenizer::Callbacks& callbacks>
void AnsiAvatarTokenizer::begin_command(uint8_t command, void* consumer) {
  command_.introducer = kCtrlV;
  command_.command = command;
  held_back_ = false;
  operands_taken_ = 0;
  operands_left_ = kAvatarOperandCounts[command];
  if (operands_left_ == 0) {
    state_ = State::kText;
    callbacks.avatar(consumer, command_);
    return;
  }
  state_ = State::kOperands;
}

template <const AnsiAvatarTokenizer::Callbacks& callbacks>
void AnsiAvatarTokenizer::operand(uint8_t byte, void* consumer) {
  if (state_ == State::kPattern) {
    // The pattern's bytes, then its count.
    if (operands_taken_ < command_.pattern_length) {
      command_.pattern[operands_taken_++] = byte;
      return;
    }
    command_.pattern_count = byte;
  } else {
    command_.operands[operands_taken_++] = byte;
    if (--operands_left_ > 0) return;
    if (command_.introducer == kCtrlV && command_.command == kAvatarRepeatPattern) {
      command_.pattern_length = byte & kAvatarPatternLengthMask;
      operands_taken_ = 0;
      state_ = State::kPattern;
      return;
    }
  }
  state_ = State::kText;
  callbacks.avatar(consumer, command_);
}

template <const AnsiAvatarTokenizer::Callbacks& callbacks>
size_t AnsiAvatarTokenizer::rip_run(const uint8_t* bytes, size_t at, size_t size,
                                    void* consumer) {
  const size_t start = at;
  for (; at < size; ++at) {
    const uint8_t byte = bytes[at];
    if (!tokenizer_bytes::line_end(byte)) {
      rip_backslash_ = byte == '\\';
      continue;
    }
    if (rip_backslash_) continue;
    callbacks.passed(consumer, bytes + start, at + 1 - start);
    state_ = State::kText;
    line_start_ = true;
    callbacks.rip_line_end(consumer);
    return at + 1;
  }
  callbacks.passed(consumer, bytes + start, at - start);
  return at;
}

}  // namespace host
