// BBS presets: how each Linux BBS that kestrix-run imitates hands a caller
// to a native door.
//
// A preset says which kinds of line the BBS offers (and which it uses when
// none is asked for), whether its socket carries raw telnet, which drop
// files it writes, under which names and line ends, in which directory of
// its tree, where the door starts, which placeholders its door command line
// knows, and what it adds to the door's environment or argument list. The
// table is data; the rest of the tool reads it and never asks for a BBS by
// name.
//
// Offers: Preset, find_preset, preset_names
#pragma once

#include <string>

#include "tools/kestrix-run/trial.h"

namespace kestrix_run {

enum class Placeholders { kPlain, kSynchronet, kEnigma, kWwiv, kMystic };
enum class DoorStart { kNodeDir, kDoorDir };
// DORINFOn.DEF for node n: 1-9 then A-Z; ENiGMA's 1-9, 0, a-z; or always 1.
enum class DorinfoNaming { kNode, kEnigma, kOne };

struct Preset {
  const char* name;
  const char* title;         // for messages and --help
  const char* software;      // the "BBS software" field of the drop files
  unsigned io_kinds;         // bits of Io the BBS offers
  Io default_io;
  bool socket_telnet;        // an inherited socket carries raw telnet
  const char* stdio_dropfiles;   // kinds, comma-separated
  const char* socket_dropfiles;  // for socket and tcp
  const char* node_dir;      // under the BBS's root: {node}, {node02x}
  int name_case;             // 1 upper, -1 lower, 0 as each layout spells it
  bool lf_line_ends;         // LF instead of CR LF (BBSDEV.DRP keeps CR LF)
  bool com_colon;            // DOOR.SYS line 1 "COM1:" rather than "COM1"
  DorinfoNaming dorinfo;
  Placeholders placeholders;
  DoorStart start;
  long rate;
  const char* environment;   // NAME=value entries, ';'-separated, plain placeholders
  const char* trailing;      // arguments added after the command's own
};

constexpr unsigned io_bit(Io io) { return 1u << static_cast<unsigned>(io); }

// Null when no preset has this name.
const Preset* find_preset(const std::string& name);
// "plain, synchronet, ..." for messages.
std::string preset_names();

}  // namespace kestrix_run
