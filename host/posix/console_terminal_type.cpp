/*
 * Opens curses for the named terminal type or, when newterm() refuses it, for the first fallback
 * that works, writing a note only in the second case.
 */
#include "host/posix/console_terminal_type.h"

namespace host {

SCREEN* open_console_screen(const char* term, std::FILE* output, std::FILE* input, std::FILE* notes) {
  // Null and empty both count as unset, which also selects the note's wording.
  const bool named = term != nullptr && *term != '\0';
  if (named) {
    if (SCREEN* screen = newterm(term, output, input)) return screen;
  }
  for (const char* fallback : kFallbackTerminalTypes) {
    SCREEN* screen = newterm(fallback, output, input);
    if (!screen) continue;
    if (named) {
      std::fprintf(notes, "Kestrix: no terminal description for TERM=%s here; the console uses %s\n", term, fallback);
    } else {
      std::fprintf(notes, "Kestrix: TERM is not set; the console uses %s\n", fallback);
    }
    std::fflush(notes);
    return screen;
  }
  return nullptr;
}

}  // namespace host
