// Console size: the terminal's size as curses is told it.
//
// curses keeps whole screens of cells of the size it believes the terminal
// to be (three of them, some 28 bytes a cell), so a 4096x4096 terminal would
// cost it well over a gigabyte, though the console never draws more than the
// door's 80x25 page and a note. So the console tells curses the size
// itself, clamped to kMostConsoleRows x kMostConsoleColumns: curses opens
// on its terminal description's own size (use_env(FALSE), set by
// watch_console_size()), is resized at once (apply_console_size()), and
// SIGWINCH is the console's, not curses': its handler notes the change and
// writes to a pipe that a wait can watch (console_resize_fd()), and
// take_console_resize() applies the new size. A terminal larger than the
// clamp shows the page where a terminal of the clamp's size would, in its
// top left part.
//
// Offers: clamp_console_size() (pure), watch_console_size(),
// apply_console_size(), take_console_resize(), console_resize_fd().
#pragma once

namespace host {

// Larger than any terminal a sysop reads (a 4K screen in a small font is
// some 480x135), small enough that curses' screens stay a few megabytes.
constexpr int kMostConsoleRows = 200;
constexpr int kMostConsoleColumns = 512;

// Rows and columns; not so named, since curses' terminal header makes those
// names macros.
struct ConsoleSize {
  int height = 0;
  int width = 0;
  bool operator==(const ConsoleSize&) const = default;
};

// The size curses is told for a terminal of `terminal`: at most the clamp
// each way; a size the terminal does not report (0) stays 0.
ConsoleSize clamp_console_size(ConsoleSize terminal);

// Before curses opens: takes SIGWINCH (once per process) and keeps curses
// from sizing its screens by the terminal.
void watch_console_size();
// After curses opens on standard output: tells it the clamped size. False
// when the terminal's size cannot be read (curses keeps its own).
bool apply_console_size();
// True once after SIGWINCH, with the new size applied; the pipe is drained.
bool take_console_resize();
// Readable after SIGWINCH until take_console_resize(); -1 before
// watch_console_size().
int console_resize_fd();

}  // namespace host
