// kestrix-run's command line: kestrix-run [options] [--] DOOR [ARGUMENTS...]
//
// Options describe the BBS, the caller and how the caller's side runs; the
// first argument that is no option (or everything after "--") is the door's
// command line, placeholders and all. Values follow after a blank or an
// equals sign ("--node 3", "--node=3"). The option table is also the help.
//
// Offers: ParsedCommandLine, parse_command_line, help_text, usage_text
#pragma once

#include <string>

#include "tools/kestrix-run/trial.h"

namespace kestrix_run {

struct ParsedCommandLine {
  enum class Action { kRun, kHelp, kVersion, kError };
  Action action = Action::kRun;
  std::string error;  // kError: one sentence
  Trial trial;
};

ParsedCommandLine parse_command_line(int argc, const char* const* argv);
std::string help_text();
const char* usage_text();

}  // namespace kestrix_run
