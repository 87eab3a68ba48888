// Keywords beyond the numbered table: settings a door on Linux needs that
// the classic table has no entry for. They are matched, without regard to
// case, after the table and before the application's hook, so an
// application that renames table entries cannot lose them.
//
//   CriticalErrorlevel n   the exit code of a start-up error the door cannot
//                          get past (critical_errorlevel)
//   LogNodeNumber [on|off] each log line names its node, for shared logs
//                          (the key alone is on)
//   CallerCharset name     the caller's character set: CP437, UTF-8, Detect
//                          or Auto (caller_terminal.h)
//   TerminalProfile name   the caller's terminal: PC, Modern or Auto
//   ConsoleSocket PATH|off where a door without a terminal serves its
//                          console (console_socket)
//
// Offers: apply_extra_keyword.
#include <cstdio>
#include <cstring>

#include "door/base/library_state.h"
#include "door/session/caller_terminal.h"
#include "door/session/config.h"
#include "door/session/config_internal.h"
#include "door/util/util.h"
#include "kestrix/control.h"

namespace kestrix {
namespace {

// A name the door does not know leaves the choice to the door, as no key,
// and is said.
void take_known(const char* keyword, const char* value, uint8_t known, uint8_t* field) {
  if (known != 0xFF) {
    *field = known;
    return;
  }
  config_value_problem(keyword, value, "the door chooses by itself");
}

// An exit code is 0 to 255; another value keeps the one the application set.
void take_critical_errorlevel(const char* value) {
  uint32_t level = 0;
  if (config_strict_number(value, 255, &level)) {
    kx_control.critical_errorlevel = static_cast<uint8_t>(level);
    return;
  }
  char instead[80];
  std::snprintf(instead, sizeof instead, "an exit code is 0 to 255, so start-up errors still exit with %u",
                static_cast<unsigned>(kx_control.critical_errorlevel));
  config_value_problem("CriticalErrorlevel", value, instead);
}

// The key alone, or on, yes, 1: each line names its node; off, no, 0: not.
void take_log_node_number(const char* value) {
  bool on = true;
  if (!config_on_off(value, &on)) {
    config_value_problem("LogNodeNumber", value, "it is on or off; each log line names its node");
    on = true;
  }
  log_node_numbers = on ? 1 : 0;
}

struct extra_keyword {
  const char* keyword;  // upper case, as the reader hands keywords on
  void (*apply)(const char* value);
};

constexpr extra_keyword kExtraKeywords[] = {
    {"CRITICALERRORLEVEL", take_critical_errorlevel},
    {"LOGNODENUMBER", take_log_node_number},
    {"CALLERCHARSET",
     [](const char* value) {
       take_known("CallerCharset", value, kx_charset_named(value), &kx_control.caller_charset);
     }},
    {"TERMINALPROFILE",
     [](const char* value) {
       take_known("TerminalProfile", value, kx_profile_named(value), &kx_control.terminal_profile);
     }},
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
