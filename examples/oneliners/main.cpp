// One-Liners: a wall that every caller of every node reads and adds a line
// to. A small door on Kestrix, written as a door author writes one.
//
//   oneliners [-d DROPFILE] [-n NODE] [--line LINE] [ONELINER.CFG]
//
// The configuration file holds the library's keys (LogFileName,
// InactivityTimeout, ...) and the wall's own:
//   WallFile   the file all nodes share (default ONELINER.TXT)
//   WallLines  how many of its last lines a caller sees (default 10)
//   MinimumSecurity  callers below this security level are turned away
//              (default 0: everyone comes in)
// Files named without a directory are found beside the configuration file,
// since a BBS starts a door in its node's directory. The display files
// ONELINER (the wall's art) and WALLMENU (a hot-key menu: R, A, Q) are
// shown when they are there, as .ANS, .AVT, .RIP or .ASC.
//
// Errorlevel 0 when the caller leaves, 2 when the caller was turned away;
// the library's own when the session ends otherwise (carrier lost 1, time
// up 3, inactivity 4, ...).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <kestrix/kestrix.h>

#include "wall_door.h"

namespace {

constexpr size_t kMostLinesShown = 50;
constexpr uint8_t kVisited = 0;
constexpr uint8_t kTurnedAway = 2;

std::string config_file = "ONELINER.CFG";
std::string wall_file = "ONELINER.TXT";
size_t wall_lines = 10;
long minimum_security = 0;

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string beside_config(const std::string& name) {
  return name.empty() || name[0] == '/' ? name : directory_of(config_file) + name;
}

void on_config_key(const char* keyword, const char* value) {
  if (std::strcmp(keyword, "WALLFILE") == 0) wall_file = value;
  if (std::strcmp(keyword, "WALLLINES") == 0) {
    const long lines = std::strtol(value, nullptr, 10);
    wall_lines = lines < 1 ? 1 : lines > static_cast<long>(kMostLinesShown) ? kMostLinesShown : lines;
  }
  if (std::strcmp(keyword, "MINIMUMSECURITY") == 0) minimum_security = std::strtol(value, nullptr, 10);
}

[[noreturn]] void usage(const char* problem) {
  char message[256];
  std::snprintf(message, sizeof message, "%s\nUsage: oneliners [-d DROPFILE] [-n NODE] [--line LINE] [ONELINER.CFG]\n",
                problem);
  kx_critical_error(message);
}

// What the BBS says about the call, into the control block's launch
// fields; they beat the configuration file and the environment.
void take_command_line(int argc, char** argv) {
  bool named = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "-d" && has_value) {
      kx_copy_text(kx_control.launch_dropfile, argv[++i], sizeof kx_control.launch_dropfile);
    } else if (arg == "-n" && has_value) {
      const long node = std::strtol(argv[++i], nullptr, 10);
      if (node < 1 || node > 65535) usage("The node must be a number from 1 to 65535.");
      kx_control.launch_node = static_cast<uint16_t>(node);
    } else if (arg == "--line" && has_value) {
      kx_copy_text(kx_control.launch_line, argv[++i], sizeof kx_control.launch_line);
    } else if (arg[0] != '-' && !named) {
      config_file = arg;
      named = true;
    } else {
      usage(("Unknown option or extra argument: " + arg).c_str());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  kx_copy_text(kx_control.program_name, "One-Liners 1.0", sizeof kx_control.program_name);
  take_command_line(argc, argv);
  kx_control.config_file_name = config_file.c_str();
  kx_control.config_reader = kx_read_config;
  kx_control.config_hook = on_config_key;
  kx_open_session();
  kx_log_start();
  if (kx_control.caller_security < minimum_security) {
    kx_print_formatted("\r\n`bright red`The wall is for members only. `white`Come back when you are one!\r\n");
    kx_log_line("Turned away: security below the wall's minimum");
    kx_close_session(kTurnedAway, 0);
  }

  oneliners::WallSettings settings;
  settings.wall_path = beside_config(wall_file);
  settings.art_dir = directory_of(config_file);
  settings.lines_shown = wall_lines;
  oneliners::run_wall(settings);
  kx_close_session(kVisited, 0);
}
