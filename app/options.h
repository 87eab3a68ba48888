// Tarnwell's command line: tarnwell [options] [CONFIG].
//
// The first argument that is not an option names the configuration file, as
// it always has; a BBS door setup adds what it knows about the call as
// options (the drop file, the node, the caller's line). Every option has a
// long form and most a short one, value after a blank or joined ("-d DIR",
// "-dDIR", "--dropfile DIR", "--dropfile=DIR"); "--" ends the options.
//
// Offers: LaunchOptions, parse_options, usage_text, help_text
#pragma once

#include <cstdint>
#include <string>

namespace tarnwell {

struct LaunchOptions {
  enum class Action { kRun, kHelp, kVersion, kError, kAttach, kList };
  Action action = Action::kRun;
  std::string error;        // kError: what was wrong, one sentence

  std::string config_file;  // empty = TARNWELL.CFG
  std::string dropfile;     // a drop file or the one directory to search
  long node = 0;            // 0 = not given
  std::string line;         // the caller's line as KESTRIX_COM<n> names one
  bool line_is_socket = false;  // the line is -s's descriptor, which must be a socket
  bool local = false;
  uint8_t charset = 0;      // KX_CHARSET_*; 0 (AUTO) = not given
  uint8_t profile = 0;      // KX_PROFILE_*; 0 (AUTO) = not given
  std::string console_socket;  // where the console is served; "off" = nowhere
  std::string attach_target;   // kAttach: a node, a socket's path, or empty
};

// Reads argv[1..argc-1].
LaunchOptions parse_options(int argc, const char* const* argv);

// "Usage: tarnwell [options] [CONFIG]" and a pointer to --help, one line.
const char* usage_text();
// The whole --help text, from the option table.
std::string help_text();

}  // namespace tarnwell
