// art_caller: shows a display file to a remote caller, as the door does,
// and writes down both sides: the bytes the caller's terminal received
// (after the caller's character set and terminal profile) and the local
// screen the sysop sees. The xterm.js comparison test renders the first and
// compares it, cell by cell, with the second.
//
// Usage: art_caller FILE --charset utf-8|cp437 --terminal pc|modern
//                   --wire OUT --screen OUT
//   --wire OUT    the caller's bytes, exactly as they left the door
//   --screen OUT  the local screen: 25 rows of 80 glyphs (UTF-8), then
//                 25 rows of 80 attribute bytes in hexadecimal
//   --glyphs OUT  (optional) the code page's table, one code point a line
//                 for bytes 0-255, for a renderer that plays a CP437 terminal
//
// The session is a remote one set up here by hand on the whole 80 x 25
// screen with no status line (the caller's terminal has 25 rows too), page
// prompts off; the caller's line is one end of a socket pair that this
// program reads itself.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "door/scrn/scrn.h"
#include "host/console.h"
#include "host/cp437.h"
#include "host/host.h"
#include "host/video.h"
#include "kestrix/kestrix.h"
#include "tool_session.h"

namespace {

struct Options {
  const char* file = nullptr;
  const char* charset = "utf-8";
  const char* terminal = "modern";
  const char* wire = nullptr;
  const char* screen = nullptr;
  const char* glyphs = nullptr;
};

bool parse(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--charset" && has_value) {
      options->charset = argv[++i];
    } else if (arg == "--terminal" && has_value) {
      options->terminal = argv[++i];
    } else if (arg == "--wire" && has_value) {
      options->wire = argv[++i];
    } else if (arg == "--screen" && has_value) {
      options->screen = argv[++i];
    } else if (arg == "--glyphs" && has_value) {
      options->glyphs = argv[++i];
    } else if (options->file == nullptr) {
      options->file = argv[i];
    } else {
      return false;
    }
  }
  return options->file && options->wire && options->screen;
}

// Takes what the door sent until it has nothing left on its way.
std::string drain(int fd) {
  std::string wire;
  char buffer[65536];
  for (int quiet = 0; quiet < 50;) {
    const bool pending = kx_port_output_pending() != 0;
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      wire.append(buffer, static_cast<size_t>(got));
      quiet = 0;
    } else if (!pending) {
      ++quiet;
      usleep(1000);
    }
  }
  return wire;
}

bool write_file(const char* path, const std::string& bytes) {
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

// The page as the console reads it, which draws what an unseen screen kept.
std::string screen_dump() {
  const uint8_t* page = host::video().shown_page();
  std::string dump;
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      const uint8_t glyph = page[row * 160 + column * 2];
      char utf8[4];
      dump.append(utf8, host::utf8_encode(glyph == 0 ? U' ' : host::cp437_to_unicode(glyph), utf8));
    }
    dump += '\n';
  }
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", page[row * 160 + column * 2 + 1]);
      dump += hex;
    }
    dump += '\n';
  }
  return dump;
}

std::string glyph_table() {
  std::string table;
  for (int byte = 0; byte < 256; ++byte) table += std::to_string(host::cp437_to_unicode(static_cast<uint8_t>(byte))) + "\n";
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, &options)) {
    std::fprintf(stderr,
                 "usage: art_caller FILE --charset utf-8|cp437 --terminal pc|modern --wire OUT --screen OUT\n");
    return 2;
  }
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return 1;
  fcntl(pair[1], F_SETFL, O_NONBLOCK);
  const std::string line = "fd:" + std::to_string(pair[0]);
  setenv("KESTRIX_COM1", line.c_str(), 1);
  host::console().set_headless();
  tool::start_remote_session(options.charset, options.terminal);
  if (kx_show_file(options.file) == 0) {
    std::fprintf(stderr, "art_caller: %s: not shown (error %u)\n", options.file, kx_control.last_error);
    return 1;
  }
  if (!write_file(options.wire, drain(pair[1])) || !write_file(options.screen, screen_dump()) ||
      (options.glyphs && !write_file(options.glyphs, glyph_table()))) {
    std::fprintf(stderr, "art_caller: cannot write the results\n");
    return 1;
  }
  std::_Exit(0);  // the session is not closed: no drop file to write back
}
