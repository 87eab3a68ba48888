// Placeholders: what a BBS puts into a door's command line before it runs
// it (the drop file's path, the node, the socket...).
//
// Each BBS has its own words for the same values: Synchronet's %f and %#,
// ENiGMA's {dropFilePath} and {node}, WWIV's %R and %N, Mystic's %P and %N.
// The values are gathered once in PlaceholderValues; a table per style maps
// each word to one of them. The plain style (the pocket BBS's own, also for
// BBSes without macros) is ENiGMA's words with {socket}, {minutes} and {line}.
// Text that is no placeholder of the style is left as it stands.
//
// Offers: PlaceholderValues, expand_placeholders
#pragma once

#include <string>

#include "tools/kestrix-run/bbs_presets.h"

namespace kestrix_run {

struct PlaceholderValues {
  std::string dropfile_path;  // the first drop file written
  std::string dropfile_name;
  std::string dropfile_dir;   // the node directory, ending in '/'
  std::string node;
  std::string socket;         // the inherited descriptor; "-1" when none
  std::string server_port;    // the port a tcp door connects to; "0" when none
  std::string line;           // the caller's line as KESTRIX_COM<n> names it
  std::string minutes;
  std::string seconds;
  std::string rate;
  std::string user_number;
  std::string user_name;
  std::string alias;
  std::string columns;
  std::string rows;
};

std::string expand_placeholders(const std::string& text, Placeholders style, const PlaceholderValues& values);

}  // namespace kestrix_run
