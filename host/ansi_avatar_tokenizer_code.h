// The ANSI/AVATAR tokenizer's code: the template bodies of
// host/ansi_avatar_tokenizer.h, instantiated where a consumer calls feed()
// with its record of callbacks. Include that header, not this one.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "host/ansi_avatar_tokenizer.h"

namespace host {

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
