// What the display-file files share among themselves: the file reader with
// its line limits, the choice of file, the RIP window and the hot-key list.
// Not for use outside door/term/display*.cpp (tests excepted).
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/stream.h"

namespace kestrix::display {

// Lines are read as the door always read them: at most 255 characters at a
// time, so a longer line arrives in pieces.
constexpr size_t kLineLimit = 256;
// A piece, a carriage return put before a bare line feed, and the NUL.
constexpr size_t kLineBufferSize = kLineLimit + 2;
// Names longer than this (with the extension appended) are never found.
constexpr size_t kNameMax = 260;

// Where the screen content of a display file ends: before a SAUCE record at
// the end of the file (with its comment block and the Ctrl-Z before them),
// or before a lone Ctrl-Z as the file's last byte; else the file's size.
// Leaves the stream at the start of the file.
int64_t content_end(host::Stream& stream);

// One display file, read in binary mode line by line up to its content end.
class DisplayFile {
 public:
  // With `mend_line_feeds` (text and ANSI files) a carriage return goes
  // before every line feed that lacks one, so files with bare line feeds
  // start each line at the left edge on every terminal. Every other byte,
  // NUL included, comes back as the file has it.
  bool open(const char* path, bool mend_line_feeds);
  void close();
  bool is_open() const { return stream_.is_open(); }
  // The next piece into `line` (kLineBufferSize bytes), with a NUL after
  // it; false at the end. `length` receives the piece's length, which
  // counts any NUL bytes in it.
  bool read_line(char* line, size_t* length);

 private:
  host::Stream stream_;
  int64_t end_ = 0;
  int64_t position_ = 0;
  bool mend_line_feeds_ = false;
  char last_char_ = '\0';  // of the previous piece
};

// The files of one display, as the choice left them.
struct Chosen {
  DisplayFile file;
  DisplayFile companion;  // text shown locally beside a RIP file
  bool pausing = false;
  bool caller_only = false;  // a RIP file: the local screen shows its companion or the RIP window
  bool rip_window = false;
  char shown_name[kNameMax];  // the file name as opened, for the RIP window
};

// Picks and opens the file for `name` by the caller's terminal. False
// (nothing open) when no file could be opened.
bool choose_file(const char* name, Chosen* chosen);

// The framed window that tells the sysop a RIP file is being sent.
struct RipWindow {
  void* handle = nullptr;
  int16_t left = 0;
  int16_t right = 0;
};
// False when the window could not be made. With no local screen there is
// no window, and the display goes on (true, no handle).
bool open_rip_window(const char* file_name, RipWindow* window);
// Waits until the caller has every byte, then takes the window away.
void close_rip_window(RipWindow* window);

// The menu being shown (null outside kx_show_menu) and the key of it that
// ended the display (0 if none).
extern const char* hot_key_list;
extern char hot_key_pressed;

}  // namespace kestrix::display
