// The control characters that the door's output and the caller's input
// give a meaning to, each named once for every module that looks for one.
// Code page 437 and ASCII agree on all of them; the AVATAR/0+ commands ride
// on Ctrl-V and Ctrl-Y, the Ctrl-A, Ctrl-F and Ctrl-K codes of older display
// files on those three.
#pragma once

#include <cstdint>

namespace host {

enum : uint8_t {
  kNul = 0x00,
  kCtrlA = 0x01,  // older display files: wait for Enter
  kCtrlC = 0x03,
  kCtrlF = 0x06,  // older display files: a piece of the caller's record
  kBell = 0x07,
  kBackspace = 0x08,
  kTab = 0x09,
  kLineFeed = 0x0A,
  kCtrlK = 0x0B,  // older display files: a piece of system information
  kFormFeed = 0x0C,  // Ctrl-L
  kCarriageReturn = 0x0D,
  kCtrlV = 0x16,  // AVATAR: a command byte and its operands follow
  kCtrlX = 0x18,
  kCtrlY = 0x19,  // AVATAR: repeat a character
  kCtrlZ = 0x1A,  // end of a DOS text file
  kEscape = 0x1B,
};

}  // namespace host
