// read_line_door: a door that asks its caller for one line with
// kx_read_line, as an application would, and writes what it got, byte for
// byte in hexadecimal, to a file. The end-to-end tests type into it through
// a real telnet client to see what the caller's keys become.
//
// Usage: read_line_door OUT [--charset SET] [--terminal KIND]
//   The caller's line is KESTRIX_COM1 (listen:ADDR:PORT for a telnet
//   client); without --charset the door chooses as it does at session start.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/console.h"
#include "host/host.h"
#include "kestrix/kestrix.h"
#include "tool_session.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: read_line_door OUT [--charset SET] [--terminal KIND]\n");
    return 2;
  }
  const char* charset = nullptr;
  const char* terminal = nullptr;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--charset") charset = argv[i + 1];
    if (option == "--terminal") terminal = argv[i + 1];
  }
  host::console().set_headless();
  tool::start_remote_session(charset, terminal);
  kx_write_text("Type a line: ");
  char line[41];
  kx_read_line(line, 40, ' ', 255);
  kx_write_text("Thank you.\r\n");
  FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  for (const char* at = line; *at != '\0'; ++at) std::fprintf(out, "%02X", static_cast<unsigned char>(*at));
  std::fprintf(out, "\n%s\n", kx_control.caller_charset == KX_CHARSET_UTF8 ? "UTF-8" : "CP437");
  std::fclose(out);
  kx_drain_output(36);
  std::_Exit(0);  // no drop file to write back
}
