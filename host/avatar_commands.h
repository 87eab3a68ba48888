// The AVATAR/0+ commands: the bytes that follow Ctrl-V, and how many
// operand bytes each command takes after it. Both readers of the door's
// output (the local emulator and the caller's output translator) count a
// command's operands from this one table, so they always agree on where a
// command ends and text begins again.
//
// The pattern repeat is the one command whose operands are not fixed: a
// length byte, that many pattern bytes (the length's low 7 bits), then a
// count. Its table entry is the length byte alone. Ctrl-Y (repeat a
// character) stands outside Ctrl-V and always takes two: the character and
// the count.
#pragma once

#include <array>
#include <cstdint>

namespace host {

enum : uint8_t {
  kAvatarSetAttribute = 1,  // attribute
  kAvatarBlinkOn = 2,
  kAvatarCursorUp = 3,
  kAvatarCursorDown = 4,
  kAvatarCursorLeft = 5,
  kAvatarCursorRight = 6,
  kAvatarClearToEol = 7,
  kAvatarMoveCursor = 8,  // row, column
  kAvatarInsertOn = 9,
  kAvatarScrollUp = 10,    // lines, top, left, bottom, right
  kAvatarScrollDown = 11,  // lines, top, left, bottom, right
  kAvatarClearArea = 12,   // attribute, lines, columns
  kAvatarFillArea = 13,    // attribute, character, lines, columns
  kAvatarDeleteChar = 14,
  kAvatarRepeatPattern = 25,  // length, pattern bytes, count
};

// The most operands any command takes, the pattern's bytes aside.
constexpr int kAvatarMaxOperands = 5;
// Ctrl-Y's operands: the character, then the count.
constexpr int kRepeatOperands = 2;
// The longest pattern: the length byte's low 7 bits.
constexpr int kAvatarPatternMax = 127;
constexpr uint8_t kAvatarPatternLengthMask = 0x7F;

constexpr std::array<uint8_t, 256> make_avatar_operand_counts() {
  std::array<uint8_t, 256> counts{};  // unknown commands take none
  counts[kAvatarSetAttribute] = 1;
  counts[kAvatarMoveCursor] = 2;
  counts[kAvatarScrollUp] = 5;
  counts[kAvatarScrollDown] = 5;
  counts[kAvatarClearArea] = 3;
  counts[kAvatarFillArea] = 4;
  counts[kAvatarRepeatPattern] = 1;  // the length byte; the rest follows from it
  return counts;
}

constexpr std::array<uint8_t, 256> kAvatarOperandCounts = make_avatar_operand_counts();

}  // namespace host
