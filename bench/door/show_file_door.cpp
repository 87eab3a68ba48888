// show_file_door: a door that shows one display file to its caller and
// ends, for the benchmarks that measure a whole door process (its peak
// memory, say) while it shows a display.
//
// Usage: show_file_door FILE
// The caller's line is KESTRIX_COM1; the console is whatever the door
// finds (a terminal on its standard input and output, or none with
// KESTRIX_CONSOLE=none). Exits 0 when the file was shown, 1 when not.
#include <cstdio>

#include "kestrix/kestrix.h"
#include "tool_session.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: show_file_door FILE\n");
    return 2;
  }
  tool::start_remote_session("cp437", "pc");
  const bool shown = kx_show_file(argv[1]) == 1;
  kx_close_session(shown ? 0 : 1, 0);
  return 100;  // not reached: the session end exits with the errorlevel
}
