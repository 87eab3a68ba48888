// Drop-file layouts: the files a BBS writes for a door, line by line, for
// the caller and the call a trial describes.
//
// Each kind is a table of lines; a line is a literal or one of the values a
// BBS knows (the caller's name, the rate, the minutes left...), so the
// layouts read like the format descriptions they follow. Kinds:
//   door.sys      the 52-line form, line 1 "COM1:" (or "COM1", as WWIV writes it)
//   door32.sys    11 lines: comm type 0 (standard I/O), 2 (a socket) and its handle
//   dorinfo       DORINFOn.DEF, 13 lines, named after the node as the BBS does
//   chain.txt     WWIV's 32 lines
//   sfdoors.dat   33 lines
//   callinfo.bbs  31 lines
//   bbsdev.drp    19 lines, UTF-8, always CR LF; its path goes in BBSDEV_DRP
//
// Offers: DropContext, dropfile_kind_known, dropfile_kind_names,
//         dropfile_name, dropfile_text
#pragma once

#include <ctime>
#include <string>

#include "tools/kestrix-run/bbs_presets.h"
#include "tools/kestrix-run/trial.h"

namespace kestrix_run {

struct DropContext {
  const Trial* trial;
  const Preset* preset;
  std::string node_dir;  // ends in '/'
  int socket = -1;       // the handle a socket door inherits; -1 none
  std::time_t now = 0;
};

bool dropfile_kind_known(const std::string& kind);
std::string dropfile_kind_names();
// The name the BBS gives the file, in its case.
std::string dropfile_name(const std::string& kind, const DropContext& context);
// The whole file, line ends included.
std::string dropfile_text(const std::string& kind, const DropContext& context);

}  // namespace kestrix_run
