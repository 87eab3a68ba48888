// ANSI/AVATAR tokenizer: the door's output cut into what a terminal acts on
// (plain text, control sequences, AVATAR commands with their operands and
// RIPscrip lines), for a consumer that draws, moves or rewrites by them.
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
// The grammar:
//   - ESC [ then parameter bytes (0x20-0x3F) and a final byte (0x40-0x7E)
//     is a control sequence. The parameters are read as numbers between
//     semicolons; a "<", "=", ">" or "?" among them marks the sequence
//     private. Any other byte in place of a final ends the sequence without
//     one (it belongs to the sequence, not to the text). ESC followed by
//     any byte but "[" is a pair that the text does not see either.
//   - Ctrl-V, a command byte and as many operands as host/avatar_commands.h
//     gives it (the pattern repeat: a length, the pattern, a count) is an
//     AVATAR command; Ctrl-Y, a character and a count, a character repeat.
//     Every operand byte is an operand, an ESC or a line end included.
//   - With RIP lines on, a line that starts with "!|" is RIPscrip up to its
//     carriage return or line feed; a backslash just before a line end
//     continues the line past it.
//   - Everything else is text, handed on in runs. A run never holds ESC,
//     Ctrl-V or Ctrl-Y, and a line end (CR, LF, FF) always ends one: the
//     consumer is offered the rest of the input and takes text from it up
//     to the first byte that ends_text() names (or earlier), as libvterm's
//     parser lets its state layer take what it can, so the text is read
//     only once.
// Every byte reaches the consumer exactly once, in order: as text, or as
// `passed` bytes that belong to a sequence, command or RIP line, before the
// callback that acts on the whole token.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "host/avatar_commands.h"
#include "host/control_chars.h"

namespace host {

struct ControlSequence {
  static constexpr int kKept = 10;  // parameters kept; more are counted
  static constexpr int kLargest = 9999;
  int parameters[kKept];  // -1 when empty, at most kLargest
  int count;              // how many, kept or not
  bool private_marker;
  uint8_t final_byte;
};

// An AVATAR command after Ctrl-V, or a character repeat (Ctrl-Y: operands
// the character, then the count).
struct AvatarCommand {
  bool character_repeat;
  uint8_t command;  // after Ctrl-V
  uint8_t operands[kAvatarMaxOperands];  // in the order they came
  uint8_t pattern[kAvatarPatternMax];    // the pattern repeat's pattern...
  uint8_t pattern_length;
  uint8_t pattern_count;                 // ...and its count
};

constexpr std::array<bool, 256> make_text_stops() {
  std::array<bool, 256> stops{};
  for (const uint8_t byte : {kEscape, kCtrlV, kCtrlY, kCarriageReturn, kLineFeed, kFormFeed}) {
    stops[byte] = true;
  }
  return stops;
}

class AnsiAvatarTokenizer {
 public:
  // What the consumer is told; `consumer` is the pointer given to feed().
  struct Callbacks {
    // Text from `bytes`: takes at least one byte and never one that
    // ends_text() names, unless `length` is 1; returns how many it took.
    size_t (*text)(void* consumer, const uint8_t* bytes, size_t length);
    // Bytes of a sequence, command or RIP line, as they arrive.
    void (*passed)(void* consumer, const uint8_t* bytes, size_t length);
    // A control sequence with a final byte that `acted_on` names, after its
    // bytes were passed. The others are passed and not read.
    void (*sequence)(void* consumer, const ControlSequence& sequence);
    const std::array<bool, 256>* acted_on;
    // An AVATAR command or character repeat with all its operands.
    void (*avatar)(void* consumer, const AvatarCommand& command);
    // The line end that ends a RIP line (after it was passed).
    void (*rip_line_end)(void* consumer);
  };

  // The bytes that end a run of text: those that start a token, and the
  // line ends, after which a RIP line may start.
  static bool ends_text(uint8_t byte) { return kTextStops[byte]; }

  void set_rip_lines(bool on) { rip_lines_ = on; }
  template <const Callbacks& callbacks>
  void feed(const uint8_t* bytes, size_t size, void* consumer);

 private:
  static constexpr std::array<bool, 256> kTextStops = make_text_stops();

  enum class State : uint8_t {
    kText,
    kAfterEscape,
    kSequence,  // after ESC [
    kAvatar,    // after Ctrl-V: the command byte
    kOperands,  // `operands_left_` more operand bytes
    kPattern,   // the pattern repeat's pattern, then its count
    kRip,
  };

  template <const Callbacks& callbacks>
  size_t text_run(const uint8_t* bytes, size_t at, size_t size, void* consumer);
  template <const Callbacks& callbacks>
  void text_byte(const uint8_t* byte, void* consumer);
  template <const Callbacks& callbacks>
  size_t sequence_run(const uint8_t* bytes, size_t at, size_t size, void* consumer);
  void begin_sequence();
  template <const Callbacks& callbacks>
  void end_sequence(uint8_t byte, void* consumer);
  void read_parameter_byte(uint8_t byte);
  void read_parameters(const uint8_t* from, const uint8_t* to);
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
  ControlSequence sequence_{};
  AvatarCommand command_{};
  uint8_t operands_taken_ = 0;
  uint8_t operands_left_ = 0;
};

// The tokenizer's code is here, instantiated where its consumer calls
// feed() with its record of callbacks.

namespace tokenizer_bytes {

inline bool parameter_byte(uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }
inline bool final_byte(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
inline bool line_end(uint8_t byte) { return byte == kCarriageReturn || byte == kLineFeed; }

}  // namespace tokenizer_bytes

template <const AnsiAvatarTokenizer::Callbacks& callbacks>
void AnsiAvatarTokenizer::feed(const uint8_t* bytes, size_t size, void* consumer) {
  for (size_t at = 0; at < size;) {
    switch (state_) {
      case State::kText:
        if (!line_start_ && !rip_bang_ && !ends_text(bytes[at])) {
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
        callbacks.passed(consumer, bytes + at, 1);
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
  while (at < size) {
    if (!ends_text(bytes[at])) at += callbacks.text(consumer, bytes + at, size - at);
    if (at + 1 >= size || bytes[at] != kEscape || bytes[at + 1] != '[') return at;
    // A sequence whole in the input goes on in one piece, and its
    // parameters are read in one go.
    begin_sequence();
    size_t end = at + 2;
    while (end < size && tokenizer_bytes::parameter_byte(bytes[end])) ++end;
    if (end == size) {
      for (size_t i = at + 2; i < end; ++i) read_parameter_byte(bytes[i]);
      callbacks.passed(consumer, bytes + at, end - at);
      return end;
    }
    callbacks.passed(consumer, bytes + at, end + 1 - at);
    state_ = State::kText;
    if ((*callbacks.acted_on)[bytes[end]]) {
      read_parameters(bytes + at + 2, bytes + end);
      end_sequence<callbacks>(bytes[end], consumer);
    }
    at = end + 1;
  }
  return at;
}

template <const AnsiAvatarTokenizer::Callbacks& callbacks>
void AnsiAvatarTokenizer::text_byte(const uint8_t* byte, void* consumer) {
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
    case kEscape:
      callbacks.passed(consumer, byte, 1);
      state_ = State::kAfterEscape;
      return;
    case kCtrlV:
      callbacks.passed(consumer, byte, 1);
      state_ = State::kAvatar;
      return;
    case kCtrlY:
      callbacks.passed(consumer, byte, 1);
      command_.character_repeat = true;
      operands_taken_ = 0;
      operands_left_ = kRepeatOperands;
      state_ = State::kOperands;
      return;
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
  callbacks.text(consumer, byte, 1);
}

inline void AnsiAvatarTokenizer::begin_sequence() {
  state_ = State::kSequence;
  sequence_.count = 0;
  sequence_.private_marker = false;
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

// The sequence's bytes from bytes[at]: passed in one piece up to its final
// byte or the end of the input.
template <const AnsiAvatarTokenizer::Callbacks& callbacks>
size_t AnsiAvatarTokenizer::sequence_run(const uint8_t* bytes, size_t at, size_t size,
                                         void* consumer) {
  const size_t start = at;
  for (; at < size && tokenizer_bytes::parameter_byte(bytes[at]); ++at) read_parameter_byte(bytes[at]);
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
  state_ = State::kText;
  if (!tokenizer_bytes::final_byte(byte) || !(*callbacks.acted_on)[byte]) return;
  sequence_.final_byte = byte;
  if (sequence_.count == 0) sequence_.parameters[0] = -1;
  if (sequence_.count < 2) sequence_.parameters[1] = -1;
  callbacks.sequence(consumer, sequence_);
}

template <const AnsiAvatarTokenizer::Callbacks& callbacks>
void AnsiAvatarTokenizer::begin_command(uint8_t command, void* consumer) {
  command_.character_repeat = false;
  command_.command = command;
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
    if (!command_.character_repeat && command_.command == kAvatarRepeatPattern) {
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
