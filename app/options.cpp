// Tarnwell's command line (see options.h): one table of options, read by a
// single loop, and the help text printed from the same table.
#include "app/options.h"

#include <cstring>
#include <string_view>

#include <kestrix/kestrix.h>

namespace tarnwell {
namespace {

// Carries one parse from argument to argument. The socket number and its telnet flag wait here,
// not in options.line, because -s and --no-telnet may come in either order; settle_line joins them
// after the last argument.
struct Parsing {
  LaunchOptions options;
  // -1 means not given, since 0 is a descriptor number that take_socket accepts.
  long socket = -1;  // -s, turned into a line description at the end
  bool socket_telnet = true;
  bool positional_seen = false;
};

// What an option does with its value (null for options that take none).
// False with options.error set when the value is unusable.
using take_fn = bool (*)(Parsing&, std::string_view value);

// value_name decides how take_option calls the handler: with null the handler gets an empty view
// and a joined value is refused, otherwise a value is looked for. help_text prints from the same
// fields.
struct OptionRow {
  char short_name;        // 0 = long form only
  const char* long_name;
  const char* value_name; // null = takes no value
  const char* help;
  take_fn take;
  bool value_optional = false;  // the value may be left out (then it is empty)
};

// Returns false so that a handler can record the error and stop the parse in one return statement.
bool fail(Parsing& p, std::string message) {
  p.options.action = LaunchOptions::Action::kError;
  p.options.error = std::move(message);
  return false;
}

// A whole decimal number in [low, high]; false for anything else.
bool whole_number(std::string_view text, long low, long high, long* value) {
  // Nine digits at most keep n at or below 999,999,999, which fits even a 32-bit long, so the sum
  // below cannot overflow. Leading zeros count towards the nine.
  if (text.empty() || text.size() > 9) return false;
  long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  // *value is written only after this check, so a refused number leaves the caller's default as it
  // was.
  if (n < low || n > high) return false;
  *value = n;
  return true;
}

bool take_dropfile(Parsing& p, std::string_view value) {
  // An empty value can get here as "--dropfile=" or as an empty separate argument.
  if (value.empty()) return fail(p, "The drop file option needs a path.");
  p.options.dropfile = value;
  return true;
}

bool take_node(Parsing& p, std::string_view value) {
  // The range starts at 1 because a node of 0 means not given in LaunchOptions.
  if (!whole_number(value, 1, 65535, &p.options.node))
    return fail(p, "The node must be a number from 1 to 65535, not \"" + std::string(value) + "\".");
  return true;
}

bool take_socket(Parsing& p, std::string_view value) {
  if (!whole_number(value, 0, 1 << 20, &p.socket))
    return fail(p, "The socket must be a descriptor number, not \"" + std::string(value) + "\".");
  return true;
}

bool take_line(Parsing& p, std::string_view value) {
  if (value.empty()) return fail(p, "The line option needs a line such as stdio or fd:3,telnet.");
  p.options.line = value;
  return true;
}

bool take_no_telnet(Parsing& p, std::string_view) {
  // Read only by settle_line, and only when a socket was given.
  p.socket_telnet = false;
  return true;
}

bool take_local(Parsing& p, std::string_view) {
  p.options.local = true;
  return true;
}

// The library's names ("cp437", "utf-8", "detect"; "pc", "modern").
bool take_charset(Parsing& p, std::string_view value) {
  const uint8_t charset = kx_charset_named(std::string(value).c_str());
  // 0xFF is handled as a name the library does not know. AUTO is refused too, because in
  // LaunchOptions that value means no character set was given.
  if (charset == 0xFF || charset == KX_CHARSET_AUTO)
    return fail(p, "The character set must be cp437, utf-8 or detect, not \"" + std::string(value) + "\".");
  p.options.charset = charset;
  return true;
}

bool take_terminal(Parsing& p, std::string_view value) {
  const uint8_t profile = kx_profile_named(std::string(value).c_str());
  if (profile == 0xFF || profile == KX_PROFILE_AUTO)
    return fail(p, "The terminal must be pc or modern, not \"" + std::string(value) + "\".");
  p.options.profile = profile;
  return true;
}

bool take_console_socket(Parsing& p, std::string_view value) {
  if (value.empty()) return fail(p, "The console socket option needs a path, or off.");
  p.options.console_socket = value;
  return true;
}

// The value may be empty, which leaves attach_target empty. Setting the action also ends the
// parse: parse_options returns before it reads another argument.
bool take_attach(Parsing& p, std::string_view value) {
  p.options.action = LaunchOptions::Action::kAttach;
  p.options.attach_target = value;
  return true;
}

bool take_list(Parsing& p, std::string_view) {
  p.options.action = LaunchOptions::Action::kList;
  return true;
}

bool take_help(Parsing& p, std::string_view) {
  p.options.action = LaunchOptions::Action::kHelp;
  return true;
}

bool take_version(Parsing& p, std::string_view) {
  p.options.action = LaunchOptions::Action::kVersion;
  return true;
}

// Help lists the rows in this order, and both lookups return the first match, so names must stay
// unique.
constexpr OptionRow kOptions[] = {
    {'d', "dropfile", "PATH", "the drop file, or the one directory to search", take_dropfile},
    {'n', "node", "N", "the node number", take_node},
    {'s', "socket", "FD", "the caller's line: an inherited socket, telnet on it", take_socket},
    {0, "no-telnet", nullptr, "the socket of --socket carries plain bytes, no telnet", take_no_telnet},
    {0, "line", "LINE", "the caller's line, as KESTRIX_COM<n> takes it", take_line},
    {'l', "local", nullptr, "a local session at this console, without a drop file", take_local},
    {0, "charset", "SET", "the caller's character set: cp437, utf-8 or detect", take_charset},
    {0, "terminal", "KIND", "the caller's terminal: pc (BBS terminals) or modern", take_terminal},
    {0, "console-socket", "PATH|off", "where the door serves its console (off: nowhere)",
     take_console_socket},
    {'a', "attach", "NODE|PATH", "show a running door's console here (Ctrl-] detaches)", take_attach, true},
    {0, "list", nullptr, "list the doors whose console can be attached, and exit", take_list},
    {'h', "help", nullptr, "show this help and exit", take_help},
    {'V', "version", nullptr, "show the version and exit", take_version},
};

const OptionRow* find_long(std::string_view name) {
  for (const OptionRow& row : kOptions)
    if (name == row.long_name) return &row;
  return nullptr;
}

const OptionRow* find_short(char name) {
  for (const OptionRow& row : kOptions)
    if (row.short_name != 0 && row.short_name == name) return &row;
  return nullptr;
}

// One option at argv[*index]; advances *index past a separate value.
bool take_option(Parsing& p, int argc, const char* const* argv, int* index) {
  const std::string_view arg = argv[*index];
  const OptionRow* row = nullptr;
  std::string_view joined;  // a value given in the same argument
  bool has_joined = false;
  if (arg.substr(0, 2) == "--") {
    std::string_view name = arg.substr(2);
    // Only the first equals sign splits, so "--line=a=b" gives the value "a=b". has_joined tells
    // "--line=" with its empty value from "--line" with none.
    if (const size_t equals = name.find('='); equals != std::string_view::npos) {
      joined = name.substr(equals + 1);
      has_joined = true;
      name = name.substr(0, equals);
    }
    row = find_long(name);
  } else {
    // arg[1] exists because parse_options passes on only arguments longer than one character.
    row = find_short(arg[1]);
    // Everything after the letter is the value: "-n5" gives "5". Short flags therefore cannot be
    // bundled; "-lh" is -l with the value "h" and is refused.
    if (arg.size() > 2) {
      joined = arg.substr(2);
      has_joined = true;
    }
  }
  if (row == nullptr) return fail(p, "Unknown option \"" + std::string(arg) + "\".");
  if (row->value_name == nullptr) {
    if (has_joined) return fail(p, "The option \"" + std::string(arg) + "\" takes no value.");
    return row->take(p, {});
  }
  if (has_joined) return row->take(p, joined);
  if (row->value_optional) {
    // An optional value is taken from the next argument only if that does not start with a dash,
    // so "-a 3" attaches to 3 while "-a -h" has an empty target.
    const bool value_follows = *index + 1 < argc && argv[*index + 1][0] != '-';
    return row->take(p, value_follows ? argv[++*index] : "");
  }
  if (*index + 1 >= argc) return fail(p, "The option \"" + std::string(arg) + "\" needs a value.");
  // A required value is taken whatever it starts with: "-d -x" makes "-x" the path. The increment
  // keeps the loop in parse_options from reading it again as an argument.
  return row->take(p, argv[++*index]);
}

bool take_positional(Parsing& p, std::string_view arg) {
  // A separate flag is needed because an empty argument is positional too and leaves config_file
  // empty.
  if (p.positional_seen)
    return fail(p, "Only one configuration file may be named; \"" + std::string(arg) + "\" is one too many.");
  p.positional_seen = true;
  p.options.config_file = arg;
  return true;
}

// Runs once, after all arguments, since its checks need the final state. Socket 5 becomes
// "fd:5,telnet", or "fd:5" with --no-telnet. The socket is folded into options.line first, so the
// --local check below covers both ways of naming a line.
bool settle_line(Parsing& p) {
  if (p.socket >= 0) {
    if (!p.options.line.empty()) return fail(p, "Give the caller's line either by --socket or by --line, not both.");
    p.options.line = "fd:" + std::to_string(p.socket) + (p.socket_telnet ? ",telnet" : "");
    p.options.line_is_socket = true;
  }
  // A named line makes the session remote: with --local as well, one of the
  // two is a mistake, and guessing which could put the caller at the console.
  if (p.options.local && !p.options.line.empty())
    return fail(p, "A local session has no caller's line: give --local or the line, not both.");
  return true;
}

}  // namespace

// Stops at the first error or at the first option that sets an action other than kRun, so an error
// before --help wins and one after it is not seen. The index goes to take_option by pointer so
// that it can step over a separate value. A lone "-" counts as positional.
LaunchOptions parse_options(int argc, const char* const* argv) {
  Parsing p;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    bool ok = true;
    if (!options_ended && arg == "--") {
      options_ended = true;
    } else if (!options_ended && arg.size() > 1 && arg[0] == '-') {
      ok = take_option(p, argc, argv, &i);
    } else {
      ok = take_positional(p, arg);
    }
    if (!ok) return p.options;
    // --help and --version answer at once, whatever follows.
    if (p.options.action != LaunchOptions::Action::kRun) return p.options;
  }
  // The result can be dropped because fail has already put the error into p.options.
  settle_line(p);
  return p.options;
}

const char* usage_text() { return "Usage: tarnwell [options] [CONFIG]   (tarnwell --help lists the options)"; }

std::string help_text() {
  std::string text =
      "Usage: tarnwell [options] [CONFIG]\n"
      "Screens the caller a BBS hands over against deny lists of phone numbers,\n"
      "birth dates and names. CONFIG is the configuration file (TARNWELL.CFG).\n"
      "\n"
      "Options (they beat the configuration file):\n";
  for (const OptionRow& row : kOptions) {
    // Six blanks match the width of "  -d, ", so the long names line up.
    std::string names = row.short_name ? std::string("  -") + row.short_name + ", " : std::string("      ");
    names += std::string("--") + row.long_name;
    if (row.value_name) names += row.value_optional ? " [" + std::string(row.value_name) + "]" : " " + std::string(row.value_name);
    // Help starts at column 24. "  -n, --node N" has 14 characters and is padded; "
    // --console-socket PATH|off" has 31, so its help moves to the next line. Exactly 24 wraps too,
    // as no blank would be left between.
    if (names.size() < 24) names.resize(24, ' ');
    else names += "\n" + std::string(24, ' ');
    text += names + row.help + "\n";
  }
  text +=
      "\n"
      "Exit codes: 0 fine, 1 could not check (a start-up error, the log or\n"
      "user file failed, or carrier lost), 2 phone number denied, 3 birth date\n"
      "denied, 4 name denied.\n";
  return text;
}

}  // namespace tarnwell
