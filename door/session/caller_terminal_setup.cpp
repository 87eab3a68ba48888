// Choosing the caller's character set and profile at session start (see
// terminal.h for the order), and telling the caller's line and the log.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "door/base/library_state.h"
#include "door/com/com.h"
#include "door/session/caller_terminal.h"
#include "host/notes.h"
#include "host/caller_terminal.h"
#include "host/clock.h"
#include "host/host.h"
#include "kestrix/control.h"

namespace kestrix {
namespace {

// Terminal types that say which character set the terminal speaks: BBS
// terminals draw code page 437, the terminals of today's desktops UTF-8.
// The first entry whose name begins the type wins; any other type (vt100,
// dumb) leaves the question to the probe.
constexpr struct {
  // Upper case only: begins_with raises the letters of the type, not those of the prefix.
  const char* prefix;
  uint8_t charset;
} kTerminalTypeHints[] = {
    {"SYNCTERM", KX_CHARSET_CP437}, {"ANSI-BBS", KX_CHARSET_CP437}, {"NETRUNNER", KX_CHARSET_CP437},
    {"MAGITERM", KX_CHARSET_CP437}, {"PCANSI", KX_CHARSET_CP437},   {"ANSI", KX_CHARSET_CP437},
    {"XTERM", KX_CHARSET_UTF8},     {"TMUX", KX_CHARSET_UTF8},      {"SCREEN", KX_CHARSET_UTF8},
    {"RXVT", KX_CHARSET_UTF8},      {"LINUX", KX_CHARSET_UTF8},     {"ALACRITTY", KX_CHARSET_UTF8},
    {"KITTY", KX_CHARSET_UTF8},     {"FOOT", KX_CHARSET_UTF8},      {"WEZTERM", KX_CHARSET_UTF8},
    {"PUTTY", KX_CHARSET_UTF8},     {"GNOME", KX_CHARSET_UTF8},     {"KONSOLE", KX_CHARSET_UTF8},
};

enum class chosen_by : uint8_t { kCommandLine, kConfiguration, kDropFile, kTerminalType, kProbe, kNoAnswer };

// The wording completes the parenthesis in note_choice's log line; kNoAnswer leaves the switch for
// the text after it.
const char* chosen_by_text(chosen_by source) {
  switch (source) {
    case chosen_by::kCommandLine: return "the command line";
    case chosen_by::kConfiguration: return "the configuration";
    case chosen_by::kDropFile: return "the drop file";
    case chosen_by::kTerminalType: return "the terminal type";
    case chosen_by::kProbe: return "the terminal's answers";
    case chosen_by::kNoAnswer: break;
  }
  return "default, the terminal did not answer";
}

// A text shorter than the prefix fails at its own NUL, so nothing past its end is read.
// "xterm-256color" begins with "XTERM"; "xt" does not.
bool begins_with(const char* text, const char* upper_prefix) {
  for (; *upper_prefix != '\0'; ++text, ++upper_prefix) {
    const char c = *text >= 'a' && *text <= 'z' ? static_cast<char>(*text - 'a' + 'A') : *text;
    if (c != *upper_prefix) return false;
  }
  return true;
}

uint8_t hinted_by_terminal_type(const char* type) {
  if (type[0] == '\0') return KX_CHARSET_AUTO;
  for (const auto& hint : kTerminalTypeHints)
    if (begins_with(type, hint.prefix)) return hint.charset;
  return KX_CHARSET_AUTO;
}

// False for AUTO, for DETECT and for the 0xFF of an unknown name, so none of these can end the
// search for a character set.
bool settled(uint8_t charset) { return charset == KX_CHARSET_CP437 || charset == KX_CHARSET_UTF8; }

// A plain function because wait_on_line takes a bare function pointer.
bool telnet_settled() { return host::caller_terminal().telnet_settled; }

// A size with either number zero counts as not learnt and leaves both fields alone. The width is
// kept in one byte, so 300 columns are stored as 255.
void take_screen_size(uint16_t rows, uint16_t columns) {
  if (rows == 0 || columns == 0) return;
  kx_control.caller_screen_rows = rows;
  kx_control.caller_screen_width = static_cast<uint8_t>(std::min<uint16_t>(columns, 255));
}

void note_choice(chosen_by source, const probe_result* probe) {
  char size[32] = "";
  if (kx_control.caller_screen_width != 0) {
    std::snprintf(size, sizeof size, ", %ux%u screen", static_cast<unsigned>(kx_control.caller_screen_width),
                  static_cast<unsigned>(kx_control.caller_screen_rows));
  }
  char probed[24] = "";
  if (probe != nullptr) std::snprintf(probed, sizeof probed, ", %s", probe->ansi ? "ANSI" : "no ANSI");
  char note[kNoteSize];
  std::snprintf(note, sizeof note, "Caller's character set %s, %s terminal (%s%s%s)",
                kx_control.caller_charset == KX_CHARSET_UTF8 ? "UTF-8" : "CP437",
                kx_control.terminal_profile == KX_PROFILE_MODERN ? "modern" : "PC", chosen_by_text(source), probed,
                size);
  host::note(note);
}

}  // namespace

void setup_caller_terminal() {
  host::CallerTerminal& terminal = host::caller_terminal();
  terminal.charset = host::CallerCharset::kCp437;
  terminal.profile = host::TerminalProfile::kPc;
  terminal.ansi = false;
  if (kx_control.baud == 0) {
    kx_control.caller_charset = KX_CHARSET_CP437;
    kx_control.terminal_profile = KX_PROFILE_PC;
    return;
  }

  uint8_t charset = kx_control.caller_charset;
  chosen_by source = chosen_by::kConfiguration;
  if (kx_control.launch_charset != KX_CHARSET_AUTO) {
    charset = kx_control.launch_charset;
    source = chosen_by::kCommandLine;
  }
  if (charset == KX_CHARSET_AUTO && settled(kx_charset_named(caller_charset))) {
    charset = kx_charset_named(caller_charset);
    source = chosen_by::kDropFile;
  }
  // A telnet client answers our window-size and terminal-type requests in
  // its first round trips, and a terminal the position request in its
  // first: both wait at once, so that one that answers nothing costs the
  // one deadline. The type may settle what the probe would have learnt.
  const int64_t deadline = host::clock().now_ms() + kFirstAnswersMs;
  const bool asked = !settled(charset);
  if (asked) begin_probe();
  if (terminal.telnet) wait_on_line(telnet_settled, deadline);
  if (charset == KX_CHARSET_AUTO && settled(hinted_by_terminal_type(terminal.terminal_type))) {
    charset = hinted_by_terminal_type(terminal.terminal_type);
    source = chosen_by::kTerminalType;
  }
  // The client's window: its rows are the page length.
  take_screen_size(terminal.window_rows, terminal.window_columns);

  probe_result probe;
  const bool probing = !settled(charset);
  if (asked) probe = finish_probe(probing, probing && terminal.window_rows == 0, deadline);
  if (probing) {
    charset = probe.utf8 ? KX_CHARSET_UTF8 : KX_CHARSET_CP437;
    source = probe.ansi ? chosen_by::kProbe : chosen_by::kNoAnswer;
    if (probe.ansi) kx_control.caller_ansi = 1;
    if (terminal.window_rows == 0) take_screen_size(probe.rows, probe.columns);
  }

  uint8_t profile = kx_control.launch_profile != KX_PROFILE_AUTO ? kx_control.launch_profile
                                                                  : kx_control.terminal_profile;
  if (profile != KX_PROFILE_PC && profile != KX_PROFILE_MODERN) {
    profile = charset == KX_CHARSET_UTF8 ? KX_PROFILE_MODERN : KX_PROFILE_PC;
  }
  kx_control.caller_charset = charset;
  kx_control.terminal_profile = profile;
  terminal.charset = charset == KX_CHARSET_UTF8 ? host::CallerCharset::kUtf8 : host::CallerCharset::kCp437;
  terminal.profile = profile == KX_PROFILE_MODERN ? host::TerminalProfile::kModern : host::TerminalProfile::kPc;
  terminal.ansi = kx_control.caller_ansi != 0 && kx_control.caller_avatar == 0;
  note_choice(source, probing ? &probe : nullptr);
}

}  // namespace kestrix
