// Keywords beyond the numbered table: settings a door on Linux needs that
// the classic table has no entry for. They are matched, without regard to
// case, after the table and before the application's hook, so an
// application that renames table entries cannot lose them.
//
//   CriticalErrorlevel n   the exit code of a start-up error the door cannot
//                          get past (critical_errorlevel)
//   LogNodeNumber          each log line names its node, for shared logs
//   CallerCharset name     the caller's character set: CP437, UTF-8, Detect
//                          or Auto (caller_terminal.h)
//   TerminalProfile name   the caller's terminal: PC, Modern or Auto
//   ConsoleSocket PATH|off where a door without a terminal serves its
//                          console (console_socket)
//
// Offers: apply_extra_keyword.
#include <cstring>

#include "door/base/library_state.h"
#include "door/session/caller_terminal.h"
#include "door/session/config.h"
#include "door/session/config_internal.h"
#include "door/util/util.h"
#include "kestrix/control.h"

namespace kestrix {
namespace {

// A name the door does not know leaves the choice to the door, as no key.
void take_known(uint8_t value, uint8_t* field) {
  if (value != 0xFF) *field = value;
}

struct extra_keyword {
  const char* keyword;  // upper case, as the reader hands keywords on
  void (*apply)(const char* value);
};

constexpr extra_keyword kExtraKeywords[] = {
    {"CRITICALERRORLEVEL",
     [](const char* value) { kx_control.critical_errorlevel = static_cast<uint8_t>(config_number(value)); }},
    {"LOGNODENUMBER", [](const char*) { log_node_numbers = 1; }},
    {"CALLERCHARSET", [](const char* value) { take_known(kx_charset_named(value), &kx_control.caller_charset); }},
    {"TERMINALPROFILE",
     [](const char* value) { take_known(kx_profile_named(value), &kx_control.terminal_profile); }},
    {"CONSOLESOCKET",
     [](const char* value) { kx_copy_text(kx_control.console_socket, value, sizeof kx_control.console_socket); }},
};

}  // namespace

bool apply_extra_keyword(const char* keyword, const char* value) {
  for (const extra_keyword& extra : kExtraKeywords) {
    if (std::strcmp(keyword, extra.keyword) == 0) {
      extra.apply(value);
      return true;
    }
  }
  return false;
}

}  // namespace kestrix
