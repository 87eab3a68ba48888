// Console snapshot: the last page as plain terminal text.
//
// When the console stops for good, curses leaves the terminal's alternate
// screen and the door's last page would vanish with it. The snapshot turns
// the page into text with ANSI colour sequences (SGR), row by row, which the
// console prints on the normal screen so that the sysop sees how the door
// ended above the shell's prompt. Trailing blanks on a black background are
// left off each row, trailing empty rows are left off the page, and a row
// never exceeds the terminal's width, so nothing wraps.
#pragma once

#include <cstdint>
#include <string>

#include "host/posix/console_palette.h"

namespace host {

struct SnapshotStyle {
  int columns = 80;      // at most this many cells a row
  bool unicode = true;   // UTF-8 glyphs; else ASCII look-alikes
  ColourDepth depth = ColourDepth::kSixteen;
};

std::string page_as_text(const uint8_t* page, const SnapshotStyle& style);

}  // namespace host
