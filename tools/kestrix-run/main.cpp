// kestrix-run: a pocket BBS for trying a door.
//
// It settles the trial from the command line and the BBS preset, makes the
// node directory and writes the drop files, opens the caller's line, starts
// the door on it as that BBS would, relays the call between the door and
// this terminal (or a script), and reports how the door ended and what it
// changed. The pieces: run_options (the command line), bbs_presets,
// dropfile_layouts, node_directory, placeholders, door_launch, relay (with
// telnet_caller, caller_script and terminal_mode) and call_report.
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "tools/kestrix-run/bbs_presets.h"
#include "tools/kestrix-run/call_report.h"
#include "tools/kestrix-run/caller_script.h"
#include "tools/kestrix-run/door_launch.h"
#include "tools/kestrix-run/dropfile_layouts.h"
#include "tools/kestrix-run/node_directory.h"
#include "tools/kestrix-run/placeholders.h"
#include "tools/kestrix-run/relay.h"
#include "tools/kestrix-run/run_options.h"
#include "tools/kestrix-run/terminal_mode.h"

namespace kestrix_run {
namespace {

// kestrix-run's own failures, apart from any errorlevel a door is likely
// to choose; 127 and 126 as a shell gives them for a door not found or not
// runnable.
constexpr int kCannotRun = 125;

// Callers need no return after this, because it ends the process. The message goes in as an
// argument and not as the format, so a percent sign in a path or an error text is printed as it
// stands.
[[noreturn]] void fail(const std::string& message, int code = kCannotRun) {
  std::fprintf(stderr, "kestrix-run: %s\n", message.c_str());
  std::exit(code);
}

// The value of Io is the index, so the names must stand in the order of its enumerators, and a new
// kind of line needs a name here too.
std::string io_name(Io io) {
  static const char* const kNames[] = {"stdio", "socket", "tcp"};
  return kNames[static_cast<int>(io)];
}

// Empty parts are dropped: ";a;;b" split at ';' gives "a" and "b", and an empty text gives no
// parts at all. An empty preset list therefore adds nothing to what its caller builds.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find(separator, at);
    if (end == std::string::npos) end = text.size();
    if (end > at) parts.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

// The search goes on behind each inserted value, so a value that contains the word itself is not
// expanded again. The word must not be empty.
std::string replace_all(std::string text, const std::string& word, const std::string& value) {
  for (size_t at = 0; (at = text.find(word, at)) != std::string::npos; at += value.size()) text.replace(at, word.size(), value);
  return text;
}

std::string current_directory() {
  char* here = getcwd(nullptr, 0);
  std::string path = here ? here : ".";
  std::free(here);
  return path;
}

// An empty path stays empty instead of becoming the current directory, which lets run still see
// that no door directory was given.
std::string absolute(const std::string& path) { return path.empty() || path[0] == '/' ? path : current_directory() + "/" + path; }

// Where `program` is, as execvp would find it; empty when nowhere.
std::string program_path(const std::string& program) {
  // A name with a slash is not looked up in PATH, nor is it checked here for being there; it is
  // only made absolute.
  if (program.find('/') != std::string::npos) return absolute(program);
  const char* path = std::getenv("PATH");
  for (const std::string& dir : split(path ? path : "/usr/bin:/bin", ':')) {
    const std::string candidate = dir + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return absolute(candidate);
  }
  return "";
}

// The preset's choices for what the command line left open, and the
// combinations no BBS offers refused.
void settle(Trial& trial, const Preset& preset) {
  // The kind of line is settled first, because the telnet default, the choice of drop files and
  // the refusals below all depend on it.
  if (!trial.io_given) trial.io = preset.default_io;
  if (!(preset.io_kinds & io_bit(trial.io)))
    fail(std::string(preset.title) + " does not start doors on " + io_name(trial.io) + " lines");
  // Unless the command line says otherwise, telnet is on only for a socket line of a preset that
  // asks for it; a tcp line starts without it.
  if (!trial.telnet_given) trial.telnet = trial.io == Io::kSocket && preset.socket_telnet;
  if (trial.telnet && trial.io == Io::kStdio) fail("telnet is for socket and tcp lines; a stdio door gets a terminal");
  if (trial.dropfiles.empty()) {
    const char* kinds = trial.io == Io::kStdio ? preset.stdio_dropfiles : preset.socket_dropfiles;
    for (const std::string& kind : split(kinds, ',')) trial.dropfiles.push_back(kind);
  }
  // Checked after the preset's list has been filled in, so the refusal covers default drop files
  // as well as those named by the user.
  for (const std::string& kind : trial.dropfiles)
    if (kind == "bbsdev.drp" && trial.io == Io::kTcp)
      fail("BBSDEV.DRP has no form for a line the door connects to; choose --io stdio or socket");
}

bool utf8_locale() {
  // A program starts in the "C" locale; without this call nl_langinfo would not tell the codeset
  // the user's environment asks for. Only the character type category is changed.
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

std::vector<ScriptStep> script_of(const Trial& trial) {
  std::vector<ScriptStep> steps;
  std::string error;
  // The --keys bytes go into the list before parse_script gets it. If neither option is given the
  // list stays empty, which run takes as the sign to read standard input instead.
  if (!trial.keys.empty()) {
    std::string bytes;
    if (!unescape(trial.keys, &bytes, &error)) fail("--keys: " + error);
    steps.push_back({ScriptStep::Kind::kSend, bytes, 0});
  }
  if (!trial.script_file.empty()) {
    std::string text;
    if (!read_file(trial.script_file, &text)) fail("cannot read the script " + trial.script_file);
    if (!parse_script(text, &steps, &error)) fail(trial.script_file + ": " + error);
  }
  return steps;
}

// The door's command line as the BBS would run it.
std::vector<std::string> door_command(const Trial& trial, const Preset& preset, const PlaceholderValues& values,
                                      bool starts_elsewhere) {
  std::vector<std::string> command;
  for (const std::string& arg : trial.command) command.push_back(expand_placeholders(arg, preset.placeholders, values));
  // The preset's own trailing arguments use the plain words, whatever style the user's part of the
  // command has.
  for (const std::string& arg : split(preset.trailing, ';'))
    command.push_back(expand_placeholders(arg, Placeholders::kPlain, values));
  // The door will start in another directory, so relative paths the user typed here would no
  // longer lead to their files. Started from /work, an argument "door.cfg" that exists there
  // becomes "/work/door.cfg". Options, absolute paths and words that name no existing file stay as
  // they are, and so does a program name without a slash.
  if (starts_elsewhere) {
    if (command[0].find('/') != std::string::npos) command[0] = absolute(command[0]);
    for (size_t i = 1; i < command.size(); ++i)
      if (command[i][0] != '-' && command[i][0] != '/' && access(command[i].c_str(), F_OK) == 0)
        command[i] = absolute(command[i]);
  }
  return command;
}

int run(int argc, char** argv) {
  ParsedCommandLine parsed = parse_command_line(argc, argv);
  switch (parsed.action) {
    case ParsedCommandLine::Action::kHelp:
      std::fputs(help_text().c_str(), stdout);
      return 0;
    case ParsedCommandLine::Action::kVersion:
      std::printf("kestrix-run %s\n", KESTRIX_RUN_VERSION);
      return 0;
    case ParsedCommandLine::Action::kError:
      std::fprintf(stderr, "kestrix-run: %s\n%s\n", parsed.error.c_str(), usage_text());
      return kCannotRun;
    case ParsedCommandLine::Action::kRun:
      break;
  }
  Trial& trial = parsed.trial;
  const Preset& preset = *find_preset(trial.bbs);
  settle(trial, preset);
  // A rate of 0 stands for one that was not given.
  if (trial.board.rate == 0) trial.board.rate = preset.rate;

  // Both ends must be a terminal: with either one redirected, the size is not asked for, the mode
  // is left alone and Ctrl-] is an ordinary byte.
  const bool at_terminal = isatty(0) && isatty(1);
  if (at_terminal && !trial.caller.size_given) terminal_size(0, &trial.caller.columns, &trial.caller.rows);
  // An explicit UTF-8 choice holds even when output goes to a file; the automatic one converts
  // only for a terminal in a UTF-8 locale.
  const bool convert = trial.charset == Charset::kUtf8 || (trial.charset == Charset::kAuto && at_terminal && utf8_locale());
  std::vector<ScriptStep> steps = script_of(trial);
  CallerScript script(steps);

  NodeDirectory node;
  std::string error;
  // The closing brace keeps "{node}" from matching inside "{node02x}", so the order of the two
  // replacements does not matter. For node 10 the first gives "10" and the second "0a".
  const std::string relative = replace_all(replace_all(preset.node_dir, "{node}", std::to_string(trial.board.node)),
                                           "{node02x}", [&] {
                                             char hex[16];
                                             std::snprintf(hex, sizeof hex, "%02x", trial.board.node);
                                             return std::string(hex);
                                           }());
  if (!node.make(trial.node_dir, relative, &error)) fail(error);
  if (trial.keep) node.keep();

  CallerLine line;
  // The line is opened before the placeholder values are gathered, since the port a tcp door
  // connects to is one of them.
  if (!open_caller_line(trial.io, trial.caller.columns, trial.caller.rows, &line, &error)) fail(error);

  DropContext context{&trial, &preset, node.path() + "/", trial.io == Io::kSocket ? trial.socket_fd : -1,
                      std::time(nullptr)};
  std::vector<std::string> names;
  std::vector<std::string> environment;
  for (const std::string& kind : trial.dropfiles) {
    const std::string name = dropfile_name(kind, context);
    if (!write_file(node.path() + "/" + name, dropfile_text(kind, context), &error)) fail(error);
    names.push_back(name);
    if (kind == "bbsdev.drp") environment.push_back("BBSDEV_DRP=" + node.path() + "/" + name);
  }
  // Taken after the drop files are written and before the door starts, so that whatever differs at
  // the end came about during the call.
  const FileContents before = node.contents();

  PlaceholderValues values;
  // The first drop file is the one placeholders speak of, so the order of trial.dropfiles matters
  // and the list must not be empty here.
  values.dropfile_path = node.path() + "/" + names[0];
  values.dropfile_name = names[0];
  values.dropfile_dir = node.path() + "/";
  values.node = std::to_string(trial.board.node);
  values.socket = trial.io == Io::kSocket ? std::to_string(trial.socket_fd) : "-1";
  values.server_port = std::to_string(line.port);
  values.line = trial.io == Io::kStdio ? "stdio"
                : trial.io == Io::kTcp ? "connect:127.0.0.1:" + values.server_port + (trial.telnet ? ",telnet" : "")
                                       : "fd:" + values.socket + (trial.telnet ? ",telnet" : "");
  values.minutes = std::to_string(trial.caller.minutes);
  values.seconds = std::to_string(trial.caller.minutes * 60L);
  values.rate = std::to_string(trial.board.rate);
  values.user_number = std::to_string(trial.caller.record);
  values.user_name = trial.caller.name;
  values.alias = trial.caller.alias;
  values.columns = std::to_string(trial.caller.columns);
  values.rows = std::to_string(trial.caller.rows);
  // Has to follow the filling of values, as the entries may use any of the plain words.
  for (const std::string& entry : split(preset.environment, ';'))
    environment.push_back(expand_placeholders(entry, Placeholders::kPlain, values));

  // A directory from the command line wins. Otherwise a preset that starts doors in their own
  // directory takes it from the program's path, so /opt/doors/game gives /opt/doors. What is still
  // empty after that becomes the node directory.
  std::string door_dir = absolute(trial.door_dir);
  if (door_dir.empty() && preset.start == DoorStart::kDoorDir) {
    const std::string program = program_path(expand_placeholders(trial.command[0], preset.placeholders, values));
    if (!program.empty()) door_dir = program.substr(0, program.rfind('/'));
  }
  if (door_dir.empty()) door_dir = node.path();
  const std::vector<std::string> command = door_command(trial, preset, values, door_dir != current_directory());

  if (at_terminal) {
    std::fprintf(stderr, "kestrix-run: %s starts %s for %s on node %d, on a %s line%s%s. Ctrl-] hangs up.\r\n",
                 preset.title, command[0].c_str(), trial.caller.name.c_str(), trial.board.node, io_name(trial.io).c_str(),
                 trial.telnet ? " with telnet" : "", convert ? ", CP437 shown as UTF-8" : "");
  }
  // The handlers must be in place before the door starts; a door that ends at once would otherwise
  // send its SIGCHLD before anyone listens, and the relay learns of the end through that signal.
  install_signal_pipe();
  TerminalMode terminal;
  if (at_terminal) terminal.enter(0);
  DoorProcess door;
  bool exec_failed = false;
  if (!start_door(command, door_dir, environment, trial.socket_fd, &line, &door, &error, &exec_failed)) {
    // fail leaves through std::exit, which runs no destructors of local objects, so the terminal
    // has to be put back by hand first.
    terminal.restore();
    fail(error, exec_failed ? 127 : kCannotRun);
  }
  RelaySettings settings;
  settings.terminal = at_terminal;
  // With a script, the script alone does the typing and standard input is not read.
  settings.read_input = steps.empty();
  settings.convert = convert;
  settings.telnet = trial.telnet;
  settings.columns = trial.caller.columns;
  settings.rows = trial.caller.rows;
  settings.timeout_seconds = trial.timeout_seconds;
  settings.script = steps.empty() ? nullptr : &script;
  const CallEnd end = relay_call(line, door, settings);
  // Restored before the report is printed, so that its lines come out in the terminal's usual
  // mode.
  terminal.restore();

  // This second reading of the node directory is the "after" side, and must come while node still
  // exists, since its destructor may remove the files.
  ReportInput report{&end, node.path(), node.temporary() && !trial.keep, names, before, node.contents()};
  const std::string text = report_text(report);
  std::fputs(text.c_str(), stderr);
  return exit_code_of(end);
}

}  // namespace
}  // namespace kestrix_run

int main(int argc, char** argv) { return kestrix_run::run(argc, argv); }
