#include "host/posix/console_screen_open.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>
#include <string>

#include <term.h>

#include "host/notes.h"
#include "host/posix/console_size.h"

namespace host {
namespace {

// How long curses waits after an Esc for the rest of a key's sequence: long
// enough for a terminal's Alt+key, short enough that Esc feels immediate.
constexpr int kEscDelayMs = 25;

// Whether this machine has a description of `term`. Asked of setupterm()
// first, since a newterm() that fails keeps what it had allocated.
bool terminal_known(const char* term) {
  int error = 0;
  if (setupterm(term, -1, &error) != OK) return false;
  del_curterm(cur_term);
  return true;
}

bool locale_is_utf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

SCREEN* open_console_screen(const char* term, std::FILE* output, std::FILE* input) {
  const bool named = term != nullptr && *term != '\0';
  if (named && terminal_known(term)) {
    if (SCREEN* screen = newterm(term, output, input)) return screen;
  }
  for (const char* fallback : kFallbackTerminalTypes) {
    SCREEN* screen = terminal_known(fallback) ? newterm(fallback, output, input) : nullptr;
    if (!screen) continue;
    if (named) {
      note(std::string("no terminal description for TERM=") + term + " here; the console uses " + fallback);
    } else {
      note(std::string("TERM is not set; the console uses ") + fallback);
    }
    return screen;
  }
  return nullptr;
}

bool start_curses_console(const char* term, CursesConsole* console) {
  std::setlocale(LC_CTYPE, "");
  console->unicode = locale_is_utf8();
  // curses would size its screens by the terminal, however absurd its size.
  watch_console_size();
  console->screen = open_console_screen(term, stdout, stdin);
  if (!console->screen) return false;
  set_term(console->screen);
  apply_console_size();
  // Raw: Ctrl-C is a key for the door, as on a PC.
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  meta(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  set_escdelay(kEscDelayMs);
  if (has_colors()) start_color();
  console->scheme = choose_colour_scheme(has_colors(), COLORS, COLOR_PAIRS);
  install_colour_pairs(console->scheme);
  return true;
}

}  // namespace host
