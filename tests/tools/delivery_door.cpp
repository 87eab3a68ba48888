// delivery_door: a door that sends a long screen and ends the session at
// once, as a door does with its last screen, so that the end-to-end tests
// can check that every byte reaches a caller who reads slowly or late.
//
// Usage: delivery_door LINES ERRORLEVEL [--hang-up] [--charset SET]
//                      [--marker PATH]
//   LINES       screen lines to send (delivery_lines.h has their bytes)
//   ERRORLEVEL  the errorlevel kx_close_session is given
//   --hang-up   end with hang-up; without it the line stays up
//   --charset   the caller's character set (cp437, utf-8); the terminal is
//               a PC one, so only the glyphs change on the way
//   --marker    a file created once everything is sent, just before the
//               session ends
// The caller's line is KESTRIX_COM1; KESTRIX_FOSSIL=off takes the internal
// driver.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "delivery_lines.h"
#include "host/console.h"
#include "host/host.h"
#include "kestrix/kestrix.h"
#include "tool_session.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: delivery_door LINES ERRORLEVEL [--hang-up] [--charset SET] [--marker PATH]\n");
    return 2;
  }
  const int lines = std::atoi(argv[1]);
  const int errorlevel = std::atoi(argv[2]);
  bool hang_up = false;
  const char* charset = "cp437";
  const char* marker = nullptr;
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--hang-up") hang_up = true;
    if (option == "--charset" && i + 1 < argc) charset = argv[++i];
    if (option == "--marker" && i + 1 < argc) marker = argv[++i];
  }
  host::console().set_headless();
  tool::start_remote_session(charset, "pc");
  for (int line = 0; line < lines; ++line) {
    const std::string text = delivery::screen_line(line);
    kx_write_block(text.data(), static_cast<int16_t>(text.size()), 1);
  }
  if (marker != nullptr) {
    if (FILE* file = std::fopen(marker, "w")) std::fclose(file);
  }
  kx_close_session(static_cast<uint8_t>(errorlevel), hang_up ? 1 : 0);
  return 100;  // not reached: the session end exits with the errorlevel
}
