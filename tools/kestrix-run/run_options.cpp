/*
 * Turns the arguments of kestrix-run into a Trial and builds the help from the same option table.
 * parse_command_line finds the row for an option, settles its value and calls the row's taker,
 * which checks the text and stores it in the Trial or fills an error that ends the parse. Takers
 * run in the order of the command line and write straight to their fields, so the later of two
 * options that share a field wins. From the first argument that is no option, the rest is copied
 * unread as the door's command. help_text walks the same rows to print names, values and wrapped
 * descriptions.
 */
#include "tools/kestrix-run/run_options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "tools/kestrix-run/bbs_presets.h"
#include "tools/kestrix-run/dropfile_layouts.h"

namespace kestrix_run {
namespace {

// Each taker checks and stores one option's value; false with *error set.
using Taker = bool (*)(Trial& trial, const std::string& value, std::string* error);

// A row serves both the parser and the help. When value is null the parser consumes no further
// argument and calls take with an empty string, so value and take have to agree on whether the
// option is a switch.
struct Option {
  const char* name;       // without the dashes
  char short_name;        // 0 = none
  const char* value;      // the value's name in the help; null = a switch
  Taker take;
  const char* help;
  const char* section;    // starts a section of the help when not null
};

// strtol leaves end at the first character it did not use, so "12x" stops at the x and is refused.
// *out is written only on success, so a caller may pass a field directly and keep its old value
// when the text is bad.
bool number(const std::string& value, long low, long high, long* out) {
  if (value.empty()) return false;
  char* end = nullptr;
  // strtol reports overflow through errno but does not clear it on success; an error left from an
  // earlier call would make a good number fail.
  errno = 0;
  const long n = std::strtol(value.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || n < low || n > high) return false;
  *out = n;
  return true;
}

// Both bounds are allowed values and must fit in an int, because the checked long is narrowed
// without another test. With bounds 3 and 1000, "1000" is stored, while "1001" leaves the field
// alone and fills *error.
bool take_int(int& field, const std::string& value, long low, long high, const char* what, std::string* error) {
  long n = 0;
  if (!number(value, low, high, &n)) {
    *error = std::string(what) + " must be a number from " + std::to_string(low) + " to " + std::to_string(high) +
             ", not \"" + value + "\"";
    return false;
  }
  field = static_cast<int>(n);
  return true;
}

// Caller and board texts end up on one line of a drop file each.
bool take_text(std::string& field, const std::string& value, const char* what, std::string* error) {
  // Read as unsigned, bytes from 0x80 up pass. As a signed char they would be negative, fall below
  // 0x20 and make accented names fail.
  for (unsigned char c : value) {
    if (c < 0x20 || c == 0x7F) {
      *error = std::string(what) + " may not hold control characters or line ends";
      return false;
    }
  }
  field = value;
  return true;
}

// Only the name is stored, and nothing of the preset is copied into the trial here, so the place
// of --bbs among the options does not change what the other takers store.
bool take_bbs(Trial& t, const std::string& v, std::string* e) {
  if (!find_preset(v)) {
    *e = "no BBS is called \"" + v + "\"; choose one of " + preset_names();
    return false;
  }
  t.bbs = v;
  return true;
}
// Words must match exactly, capitals included. io_given records that the line was chosen on the
// command line, which the value of io alone could not show when it equals the default.
bool take_io(Trial& t, const std::string& v, std::string* e) {
  static const struct { const char* word; Io io; } kWords[] = {{"stdio", Io::kStdio}, {"socket", Io::kSocket}, {"tcp", Io::kTcp}};
  for (const auto& w : kWords) {
    if (v == w.word) {
      t.io = w.io;
      t.io_given = true;
      return true;
    }
  }
  *e = "--io takes stdio, socket or tcp, not \"" + v + "\"";
  return false;
}
// The chained assignment sets both flags, and its value, true, is also the taker's report of
// success.
bool take_telnet(Trial& t, const std::string&, std::string*) { return t.telnet = t.telnet_given = true; }
// Returns telnet_given and not telnet, since the false just stored there would read as a failed
// option.
bool take_no_telnet(Trial& t, const std::string&, std::string*) {
  t.telnet = false;
  return t.telnet_given = true;
}
// Replaces the list, so a second --dropfile does not add to the first. "door.sys,door32" is cut at
// 8 and then at its end, 15, and stores door.sys and door32.sys in that order.
bool take_dropfile(Trial& t, const std::string& v, std::string* e) {
  t.dropfiles.clear();
  // The bound includes v.size(), so an empty value or a trailing comma still yields an empty kind,
  // which goes through the same lookup instead of being dropped unnoticed.
  for (size_t at = 0; at <= v.size();) {
    size_t comma = v.find(',', at);
    if (comma == std::string::npos) comma = v.size();
    std::string kind = v.substr(at, comma - at);
    for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The short forms are expanded after lowering the case and before the lookup, so "DOOR32" is
    // accepted too and the list holds the full name.
    if (kind == "door32") kind = "door32.sys";
    if (kind == "door") kind = "door.sys";
    if (!dropfile_kind_known(kind)) {
      *e = "no drop file is called \"" + kind + "\"; choose among " + dropfile_kind_names();
      return false;
    }
    t.dropfiles.push_back(kind);
    at = comma + 1;
  }
  return true;
}
// name_case is a number with a sign: 1 asks for capitals and -1 for lower case. Either one
// converts to true, the taker's success.
bool take_upper(Trial& t, const std::string&, std::string*) { return (t.name_case = 1); }
bool take_lower(Trial& t, const std::string&, std::string*) { return (t.name_case = -1) != 0; }
bool take_dir(Trial& t, const std::string& v, std::string*) {
  t.node_dir = v;
  return true;
}
bool take_keep(Trial& t, const std::string&, std::string*) { return t.keep = true; }
bool take_door_dir(Trial& t, const std::string& v, std::string*) {
  t.door_dir = v;
  return true;
}
// The range starts at 3 because descriptors 0, 1 and 2 are the standard streams.
bool take_socket_fd(Trial& t, const std::string& v, std::string* e) {
  return take_int(t.socket_fd, v, 3, 1000, "--socket-fd", e);
}
bool take_name(Trial& t, const std::string& v, std::string* e) { return take_text(t.caller.name, v, "--name", e); }
bool take_alias(Trial& t, const std::string& v, std::string* e) { return take_text(t.caller.alias, v, "--alias", e); }
bool take_city(Trial& t, const std::string& v, std::string* e) { return take_text(t.caller.city, v, "--city", e); }
// Fills both numbers, so a differing --data-phone has to come after --phone. "--phone 1
// --data-phone 2" ends with 1 and 2; the other way round, both end as 1.
bool take_phone(Trial& t, const std::string& v, std::string* e) {
  return take_text(t.caller.home_phone, v, "--phone", e) && take_text(t.caller.data_phone, v, "--phone", e);
}
bool take_data_phone(Trial& t, const std::string& v, std::string* e) {
  return take_text(t.caller.data_phone, v, "--data-phone", e);
}
// Checked only for control characters, not as a date, so that the text reaches the trial in
// whatever form the user wants the drop file to show.
bool take_birth(Trial& t, const std::string& v, std::string* e) {
  return take_text(t.caller.birth_date, v, "--birth-date", e);
}
bool take_password(Trial& t, const std::string& v, std::string* e) {
  return take_text(t.caller.password, v, "--password", e);
}
bool take_record(Trial& t, const std::string& v, std::string* e) {
  return take_int(t.caller.record, v, 1, INT_MAX, "--record", e);
}
bool take_security(Trial& t, const std::string& v, std::string* e) {
  return take_int(t.caller.security, v, 0, 65535, "--security", e);
}
bool take_minutes(Trial& t, const std::string& v, std::string* e) {
  return take_int(t.caller.minutes, v, 0, 32767, "--minutes", e);
}
bool take_node(Trial& t, const std::string& v, std::string* e) { return take_int(t.board.node, v, 1, 65535, "--node", e); }
// Shares its field with --ansi and --no-ansi, so whichever of the three comes last decides.
bool take_emulation(Trial& t, const std::string& v, std::string* e) {
  static const struct { const char* word; Emulation emulation; } kWords[] = {
      {"ascii", Emulation::kAscii}, {"ansi", Emulation::kAnsi}, {"avatar", Emulation::kAvatar}, {"rip", Emulation::kRip}};
  for (const auto& w : kWords) {
    if (v == w.word) {
      t.caller.emulation = w.emulation;
      return true;
    }
  }
  *e = "--emulation takes ascii, ansi, avatar or rip, not \"" + v + "\"";
  return false;
}
bool take_ansi(Trial& t, const std::string&, std::string*) {
  t.caller.emulation = Emulation::kAnsi;
  return true;
}
bool take_no_ansi(Trial& t, const std::string&, std::string*) {
  t.caller.emulation = Emulation::kAscii;
  return true;
}
// Both halves are parsed into locals and stored together, so a bad row count cannot leave a new
// width beside an old height. size_given marks the size as chosen by the user.
bool take_size(Trial& t, const std::string& v, std::string* e) {
  const size_t x = v.find('x');
  long columns = 0, rows = 0;
  // The split is at the first small x, and the missing x is tested first because x + 1 would wrap
  // to 0 on npos. "80x25" gives 80 and 25; "80x25x3" fails, as "25x3" is no number.
  if (x == std::string::npos || !number(v.substr(0, x), 20, 255, &columns) || !number(v.substr(x + 1), 5, 255, &rows)) {
    *e = "--size takes COLUMNSxROWS, such as 80x25, not \"" + v + "\"";
    return false;
  }
  t.caller.columns = static_cast<int>(columns);
  t.caller.rows = static_cast<int>(rows);
  t.caller.size_given = true;
  return true;
}
// number writes straight into board.rate, which it leaves untouched when the text is refused.
bool take_rate(Trial& t, const std::string& v, std::string* e) {
  if (!number(v, 300, 1000000000L, &t.board.rate)) {
    *e = "--rate must be a number of bits per second, not \"" + v + "\"";
    return false;
  }
  return true;
}
bool take_board(Trial& t, const std::string& v, std::string* e) { return take_text(t.board.name, v, "--bbs-name", e); }
bool take_sysop(Trial& t, const std::string& v, std::string* e) { return take_text(t.board.sysop, v, "--sysop", e); }
bool take_charset(Trial& t, const std::string& v, std::string* e) {
  if (v == "cp437" || v == "CP437") t.charset = Charset::kCp437;
  else if (v == "utf-8" || v == "UTF-8" || v == "utf8") t.charset = Charset::kUtf8;
  else {
    *e = "--charset takes cp437 or utf-8, not \"" + v + "\"";
    return false;
  }
  return true;
}
// Stored as typed: the backslash forms named in the help are neither decoded nor checked at this
// point.
bool take_keys(Trial& t, const std::string& v, std::string*) {
  t.keys = v;
  return true;
}
bool take_script(Trial& t, const std::string& v, std::string*) {
  t.script_file = v;
  return true;
}
// 86400 seconds, one day, is the longest accepted limit.
bool take_timeout(Trial& t, const std::string& v, std::string* e) {
  return take_int(t.timeout_seconds, v, 0, 86400, "--timeout", e);
}

// The order of the rows is the order of the help, and a section title holds until the next row
// that has one, so a new option belongs inside its group. Names must stay unique, since the
// lookups return the first match.
const Option kOptions[] = {
    {"bbs", 'b', "NAME", take_bbs, "start the door as this BBS would: plain (the default), synchronet, enigma, wwiv, mystic, maximus, magicka", "The BBS"},
    {"io", 0, "KIND", take_io, "the caller's line: stdio (a pty as the door's standard streams), socket (an inherited socket), tcp (a local port the door connects to)", nullptr},
    {"telnet", 0, nullptr, take_telnet, "the socket or tcp line carries telnet (the door negotiates; the default on a plain socket)", nullptr},
    {"no-telnet", 0, nullptr, take_no_telnet, "the line carries plain bytes (the default on tcp, and on Synchronet's and ENiGMA's sockets)", nullptr},
    {"dropfile", 'D', "KINDS", take_dropfile, "drop files to write, comma-separated: door.sys, door32.sys, dorinfo, chain.txt, sfdoors.dat, callinfo.bbs, bbsdev.drp", nullptr},
    {"upper-case", 0, nullptr, take_upper, "drop-file names in capitals", nullptr},
    {"lower-case", 0, nullptr, take_lower, "drop-file names in lower case", nullptr},
    {"dir", 0, "DIR", take_dir, "the node directory for the drop files (kept); default a temporary one, removed at the end", nullptr},
    {"keep", 0, nullptr, take_keep, "keep the temporary directory", nullptr},
    {"door-dir", 0, "DIR", take_door_dir, "where the door starts; default the node directory (enigma: the door's own folder)", nullptr},
    {"socket-fd", 0, "N", take_socket_fd, "the descriptor number of an inherited socket (default 3)", nullptr},
    {"bbs-name", 0, "TEXT", take_board, "the board's name", nullptr},
    {"sysop", 0, "NAME", take_sysop, "the sysop's name", nullptr},
    {"rate", 0, "BPS", take_rate, "the connection rate the drop files state (default the BBS's: 38400, ENiGMA 57600)", nullptr},
    {"name", 'u', "NAME", take_name, "the caller's real name (default \"Test Caller\")", "The caller"},
    {"alias", 0, "NAME", take_alias, "the caller's alias", nullptr},
    {"city", 0, "TEXT", take_city, "where the caller calls from", nullptr},
    {"phone", 0, "NUMBER", take_phone, "the caller's phone number (home and data)", nullptr},
    {"data-phone", 0, "NUMBER", take_data_phone, "the caller's data phone, when it differs", nullptr},
    {"birth-date", 0, "DATE", take_birth, "the caller's birth date as the drop file should say it (default 01-01-80)", nullptr},
    {"password", 0, "TEXT", take_password, "the caller's password", nullptr},
    {"record", 0, "N", take_record, "the caller's user number, counted from 1 (default 1)", nullptr},
    {"security", 0, "N", take_security, "the caller's security level (default 10)", nullptr},
    {"minutes", 't', "N", take_minutes, "the caller's minutes left (default 60)", nullptr},
    {"node", 'n', "N", take_node, "the node number (default 1)", nullptr},
    {"emulation", 0, "KIND", take_emulation, "the caller's terminal: ascii, ansi (the default), avatar or rip", nullptr},
    {"ansi", 0, nullptr, take_ansi, "the same as --emulation ansi", nullptr},
    {"no-ansi", 0, nullptr, take_no_ansi, "the same as --emulation ascii", nullptr},
    {"size", 0, "COLSxROWS", take_size, "the caller's screen (default: your terminal's, else 80x25)", nullptr},
    {"charset", 0, "SET", take_charset, "your terminal: cp437 (bytes as the door sends them) or utf-8 (converted both ways); default utf-8 when your locale is and standard input is a terminal", "Your side of the call"},
    {"keys", 'k', "TEXT", take_keys, "type TEXT once the door has shown something (\\r Enter, \\e Esc, \\xHH any byte)", nullptr},
    {"script", 0, "FILE", take_script, "run a caller's script: lines of expect TEXT, send TEXT, wait SECONDS, hangup", nullptr},
    {"timeout", 0, "SECONDS", take_timeout, "hang up after this long (default never)", nullptr},
};

// Matches the whole name only; an abbreviation such as "--time" is an unknown option.
const Option* find_long(const std::string& name) {
  for (const Option& option : kOptions)
    if (name == option.name) return &option;
  return nullptr;
}
// The test for 0 keeps rows without a short name from matching.
const Option* find_short(char name) {
  for (const Option& option : kOptions)
    if (option.short_name != 0 && option.short_name == name) return &option;
  return nullptr;
}

// Starts from a fresh result, so what earlier options had stored is not handed back along with the
// error.
ParsedCommandLine failed(const std::string& error) {
  ParsedCommandLine parsed;
  parsed.action = ParsedCommandLine::Action::kError;
  parsed.error = error;
  return parsed;
}

}  // namespace

// Stops at the first error, or at the first request for help or version, which therefore needs no
// door. Options given before such a request have already been checked, so a bad one there is
// reported instead.
ParsedCommandLine parse_command_line(int argc, const char* const* argv) {
  ParsedCommandLine parsed;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    // Steps over the "--" itself, so the door's command may begin with a dash without being taken
    // for an option.
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg == "-h" || arg == "--help") {
      parsed.action = ParsedCommandLine::Action::kHelp;
      return parsed;
    }
    if (arg == "-V" || arg == "--version") {
      parsed.action = ParsedCommandLine::Action::kVersion;
      return parsed;
    }
    // An empty argument or a lone "-" also ends the options. Later arguments belong to the door
    // even if they look like options: in "tarnwell --help" the door gets the --help.
    if (arg.size() < 2 || arg[0] != '-') break;  // the door's command line
    const Option* option = nullptr;
    std::string value;
    bool has_value = false;
    if (arg[1] == '-') {
      // Only the first equals sign splits, so "--keys=a=b" gives the value "a=b". For "--node=3"
      // the sign is at 6, and the name is the 4 characters from position 2.
      const size_t equals = arg.find('=');
      option = find_long(arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2));
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
        has_value = true;
      }
    } else {
      // Short options cannot be bundled or joined to a value: "-n 3" works, while "-n3" has three
      // characters and is reported as unknown.
      option = arg.size() == 2 ? find_short(arg[1]) : nullptr;
    }
    if (!option) return failed("unknown option \"" + arg + "\"");
    // has_value is tested rather than the text, so "--city=" passes an empty value on purpose and
    // does not swallow the next argument, and "--keep=" is still refused for a switch.
    if (option->value && !has_value) {
      if (i + 1 >= argc) return failed("option \"" + arg + "\" needs a value (" + option->value + ")");
      // The next argument is taken whatever it looks like, so "--keys --keep" types "--keep".
      // Advancing i here keeps the loop from reading the value as an option.
      value = argv[++i];
    } else if (!option->value && has_value) {
      return failed("option \"--" + std::string(option->name) + "\" takes no value");
    }
    std::string error;
    if (!option->take(parsed.trial, value, &error)) return failed(error);
  }
  // i already stands on the door's first word, whichever way the loop ended. A "--" further along
  // is passed to the door like any other argument.
  for (; i < argc; ++i) parsed.trial.command.push_back(argv[i]);
  if (parsed.trial.command.empty()) return failed("no door to run");
  return parsed;
}

namespace {

// Descriptions start after 28 characters and lines end by 79, which leaves 51 for the text.
constexpr size_t kHelpColumn = 28;
constexpr size_t kHelpWidth = 79;

// An option's help in the column beside its name, wrapped at the width of
// a terminal.
std::string wrapped(const std::string& help) {
  std::string text, line;
  for (size_t at = 0; at < help.size();) {
    size_t end = help.find(' ', at);
    if (end == std::string::npos) end = help.size();
    const std::string word = help.substr(at, end - at);
    // The 1 counts the blank before the word: with 45 characters on the line, a word of 5 reaches
    // 79 and stays, one of 6 wraps. A word too long for the column still goes on a line of its
    // own, because an empty line is never broken.
    if (!line.empty() && kHelpColumn + line.size() + 1 + word.size() > kHelpWidth) {
      text += line + "\n" + std::string(kHelpColumn, ' ');
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    at = end + 1;
  }
  return text + line + "\n";
}

}  // namespace

const char* usage_text() {
  return "Usage: kestrix-run [options] [--] DOOR [ARGUMENTS...]  (kestrix-run --help tells more)";
}

// Options come from the table, while the text around them is fixed and must be kept in step by
// hand when placeholders or exit codes change.
std::string help_text() {
  std::string text =
      "Usage: kestrix-run [options] [--] DOOR [ARGUMENTS...]\n"
      "\n"
      "A pocket BBS for trying a door: writes the drop files for a caller you\n"
      "describe, starts the door the way the BBS you name would, makes this\n"
      "terminal the caller's, and at the end prints the door's errorlevel and\n"
      "what the door changed in the drop files.\n"
      "\n"
      "Examples:\n"
      "  kestrix-run -- tarnwell TARNWELL.CFG\n"
      "  kestrix-run --bbs synchronet -- tarnwell -d %f -n %# --line stdio TARNWELL.CFG\n"
      "  kestrix-run --bbs enigma --io tcp -- tarnwell -d {dropFilePath} --line connect:127.0.0.1:{srvPort} TARNWELL.CFG\n"
      "  kestrix-run --io socket --dropfile door32.sys --name 'Spam King' -- tarnwell TARNWELL.CFG\n";
  for (const Option& option : kOptions) {
    if (option.section) text += std::string("\n") + option.section + ":\n";
    std::string left = "  ";
    // Four blanks stand in for "-b, ", so the long names line up with or without a short one.
    left += option.short_name ? std::string("-") + option.short_name + ", " : "    ";
    left += std::string("--") + option.name;
    if (option.value) left += std::string(" ") + option.value;
    text += left;
    // "  -b, --bbs NAME" is 16 characters and gets 12 blanks. A left part of 28 or more would
    // touch its description, so that moves to the next line at the same column.
    text += left.size() < kHelpColumn ? std::string(kHelpColumn - left.size(), ' ') : "\n" + std::string(kHelpColumn, ' ');
    text += wrapped(option.help);
  }
  // -h and -V are handled in the parser ahead of the table and have no rows, so they are listed
  // here.
  text +=
      "  -h, --help                this help;  -V, --version  the version\n"
      "\n"
      "Placeholders in the door's command line, as each BBS expands them:\n"
      "  plain, maximus, magicka  {dropFilePath} {dropFile} {dropFileDir} {node}\n"
      "                           {socket} {srvPort} {minutes} {userId} {userName}\n"
      "                           {termWidth} {termHeight} {line} (the line as\n"
      "                           KESTRIX_COM1 names it: stdio, fd:3,telnet ...)\n"
      "  enigma                   the same without {socket}, {minutes} and {line}\n"
      "  synchronet               %f drop file, %n node directory, %# node,\n"
      "                           %H socket, %t seconds left, %r rate,\n"
      "                           %U user number, %A alias, %% a percent sign\n"
      "  wwiv                     %N node, %I node directory, %R drop file, %H socket\n"
      "  mystic                   %0 socket, %N node, %P node directory\n"
      "The plain BBS also sets KESTRIX_COM1 to the line, so that a Kestrix door\n"
      "needs no options. The door starts in the node directory (ENiGMA: the\n"
      "door's own folder), so an argument that names a file here is passed as\n"
      "its full path.\n"
      "\n"
      "At a terminal, Ctrl-] hangs up. Without one, what standard input brings\n"
      "is typed, and the door's bytes go to standard output; the report goes to\n"
      "standard error. The exit code is the door's errorlevel (128 + n when a\n"
      "signal n ended it; 127 when the door cannot be run, 125 when\n"
      "kestrix-run itself could not set the call up).\n";
  return text;
}

}  // namespace kestrix_run
