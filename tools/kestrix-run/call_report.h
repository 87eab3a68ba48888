// The report at the end of a trial: how the door ended, who hung up, what
// the door changed in the node directory (each drop file as a line diff,
// files it added or removed) and what it wrote to standard error.
//
// It goes to standard error, since standard output carries the caller's
// screen when no terminal is. Text that came from the door is shown with
// its control characters as ^X, so a door cannot drive your terminal
// through the report.
//
// Offers: ReportInput, write_report, exit_code_of
#pragma once

#include <string>
#include <vector>

#include "tools/kestrix-run/node_directory.h"
#include "tools/kestrix-run/relay.h"

namespace kestrix_run {

struct ReportInput {
  const CallEnd* end;
  std::string node_dir;
  bool node_dir_removed;
  std::vector<std::string> dropfile_names;  // shown first, in this order
  FileContents before;
  FileContents after;
};

std::string report_text(const ReportInput& input);
// The door's errorlevel, or 128 + the signal that ended it.
int exit_code_of(const CallEnd& end);

}  // namespace kestrix_run
