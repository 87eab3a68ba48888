// show_art: shows a display file on the local screen, as a local session of
// the door would, and holds it there, so that what the sysop sees can be
// checked by eye (for instance in a detached tmux pane with capture-pane).
//
// Usage: show_art FILE [--ansi] [--hold SECONDS] [--rows N]
//   FILE        the display file, opened under that very name
//   --ansi      no console: print the page as ANSI text (UTF-8 glyphs and
//               colour sequences) to standard output and end
//   --hold S    end after S seconds (default: until 'q' is typed)
//   --rows N    the caller's screen rows; with it the page prompt is on
//
// The session is a local one set up by hand (tool_session.h), on the whole
// 80 x 25 screen with no status line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "door/scrn/scrn.h"
#include "host/clock.h"
#include "host/console.h"
#include "host/cp437.h"
#include "host/host.h"
#include "host/video.h"
#include "host/idle.h"
#include "host/keyboard.h"
#include "kestrix/kestrix.h"
#include "tool_session.h"

namespace {

struct Options {
  const char* file = nullptr;
  bool ansi = false;
  int hold_seconds = -1;
  int rows = 0;
};

bool parse(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--ansi") {
      options->ansi = true;
    } else if (arg == "--hold" && i + 1 < argc) {
      options->hold_seconds = std::atoi(argv[++i]);
    } else if (arg == "--rows" && i + 1 < argc) {
      options->rows = std::atoi(argv[++i]);
    } else if (options->file == nullptr) {
      options->file = argv[i];
    } else {
      return false;
    }
  }
  return options->file != nullptr;
}

// The page as a terminal would draw it: one SGR sequence per change of
// attribute, the glyphs as UTF-8.
void print_page() {
  static const int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  const uint8_t* page = host::video().shown_page();  // draws what an unseen screen kept
  int shown = -1;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const uint8_t* cell = page + row * 160 + column * 2;
      if (cell[1] != shown) {
        shown = cell[1];
        std::printf("\x1b[0;%s%s3%d;4%dm", shown & 0x08 ? "1;" : "", shown & 0x80 ? "5;" : "",
                    kAnsiColour[shown & 7], kAnsiColour[(shown >> 4) & 7]);
      }
      char utf8[4];
      const size_t length = host::utf8_encode(host::cp437_display(cell[0]), utf8);
      std::fwrite(utf8, 1, length, stdout);
    }
    std::printf("\x1b[0m\n");
    shown = -1;
  }
}

void hold(int seconds) {
  const int64_t until = host::clock().now_ms() + seconds * 1000LL;
  for (;;) {
    host::console().refresh();
    host::console().poll_keys(host::keyboard());
    uint16_t key = 0;
    if (host::keyboard().key_waiting(&key) && (host::keyboard().read_key() & 0xFF) == 'q') return;
    if (seconds >= 0 && host::clock().now_ms() >= until) return;
    host::idle().wait(50);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, &options)) {
    std::fprintf(stderr, "usage: show_art FILE [--ansi] [--hold SECONDS] [--rows N]\n");
    return 2;
  }
  if (options.ansi) host::console().set_headless();
  tool::start_local_session(options.rows);
  if (kx_show_file(options.file) == 0) {
    if (!options.ansi) host::console().stop();
    std::fprintf(stderr, "show_art: %s: not shown (error %u)\n", options.file,
                 kx_control.last_error);
    return 1;
  }
  if (options.ansi) {
    print_page();
    return 0;
  }
  phys_show_cursor(0);
  hold(options.hold_seconds);
  return 0;
}
