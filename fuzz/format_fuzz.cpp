// Fuzz target: formatted output over arbitrary bytes taken as text with
// colour codes, in a local session drawn on the fake screen.
//
// The first byte chooses the caller's terminal (ANSI, AVATAR, plain, full
// colour codes) and the code characters; the rest is the text. It goes out
// twice: as the argument of "%s", and as the format itself with every %
// doubled, so that the formatter's own path and its cut at the buffer's end
// are run too. Afterwards the colour parser's stop character must be none
// again and the current attribute a byte or -1.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "door/base/defaults.h"
#include "door/base/library_state.h"
#include "door/scrn/scrn.h"
#include "door/session/config.h"
#include "door/term/colour.h"
#include "kestrix/kestrix.h"
#include "tests/harness/fake_session.h"

namespace {

// Code characters the first byte picks from: the defaults, both off, one
// character for both, and bytes that also occur in colour words.
struct code_chars {
  char delimiter, attribute_code;
};
constexpr code_chars kCodeChars[] = {
    {'`', '@'}, {0, 0}, {'`', '`'}, {'`', 0}, {0, '@'}, {'E', 'r'}, {' ', '\x1b'}, {'\xff', '\x80'},
};

// The caller's terminal and the code characters of a quiet local session.
void choose_terminal(uint8_t choice) {
  kx_control.caller_ansi = (choice & 0x01) != 0;
  kx_control.caller_avatar = (choice & 0x02) != 0;
  kx_control.full_colour_codes = (choice & 0x04) != 0;
  const code_chars& codes = kCodeChars[(choice >> 3) & 7];
  kx_control.colour_delimiter_char = codes.delimiter;
  kx_control.attribute_code_char = codes.attribute_code;
}

void check_after() {
  if (kestrix::colour_parse_stop != 0) std::abort();
  if (kx_control.current_attribute < -1 || kx_control.current_attribute > 0xFF) std::abort();
}

}  // namespace

#pragma clang diagnostic ignored "-Wformat-security"
#pragma clang diagnostic ignored "-Wformat-nonliteral"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  harness::LocalSession session(nullptr, harness::Quiet::kYes);
  choose_terminal(data[0]);
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  kx_print_formatted("%s", text.c_str());
  check_after();

  std::string format;
  for (const char c : text) {
    if (c == '%') format += '%';
    format += c;
  }
  kx_print_formatted(format.c_str());
  check_after();
  return 0;
}
