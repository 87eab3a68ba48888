#include "tools/kestrix-run/bbs_presets.h"

#include <strings.h>

namespace kestrix_run {
namespace {

constexpr unsigned kAll = io_bit(Io::kStdio) | io_bit(Io::kSocket) | io_bit(Io::kTcp);
constexpr unsigned kStdioOrSocket = io_bit(Io::kStdio) | io_bit(Io::kSocket);
constexpr unsigned kStdioOrTcp = io_bit(Io::kStdio) | io_bit(Io::kTcp);

// What each BBS does, as its documentation and real installs show it.
const Preset kPresets[] = {
    // Names the line in the environment, so that a Kestrix door finds it
    // without options.
    {"plain", "the pocket BBS", "Kestrix pocket BBS", kAll, Io::kStdio, true, "door.sys", "door32.sys", "node{node}",
     0, false, true, DorinfoNaming::kNode, Placeholders::kPlain, DoorStart::kNodeDir, 38400, "KESTRIX_COM1={line}", ""},
    // Standard I/O on a pty, or a passthru socket with plain bytes (it does
    // the telnet itself); DOOR.SYS with LF line ends; SBBSNODE and friends.
    {"synchronet", "Synchronet 3", "Synchronet BBS for Linux  Version 3.22a", kStdioOrSocket, Io::kStdio, false,
     "door.sys", "door32.sys", "node{node}", 1, true, true, DorinfoNaming::kNode, Placeholders::kSynchronet,
     DoorStart::kNodeDir, 38400, "SBBSNODE={dropFileDir};SBBSNNUM={node}", ""},
    // node-pty as the standard streams, or a local server port the door
    // connects to (plain bytes); the door starts in its own folder.
    {"enigma", "ENiGMA 1/2", "ENiGMA BBS", kStdioOrTcp, Io::kStdio, false, "door.sys", "door.sys",
     "drop/node{node}", 0, false, true, DorinfoNaming::kEnigma, Placeholders::kEnigma, DoorStart::kDoorDir, 57600, "",
     ""},
    // A chain on WWIV's pty; all its files together, lower case.
    {"wwiv", "WWIV 5", "WWIV 5.9.0", io_bit(Io::kStdio), Io::kStdio, false,
     "door.sys,chain.txt,dorinfo,callinfo.bbs,door32.sys", "", "e/{node}/temp", -1, true, false, DorinfoNaming::kOne,
     Placeholders::kWwiv, DoorStart::kNodeDir, 38400, "", ""},
    // Redirects standard I/O itself; four files in temp<node>.
    {"mystic", "Mystic 1.12", "Mystic BBS v1.12", io_bit(Io::kStdio), Io::kStdio, false,
     "door32.sys,door.sys,chain.txt,dorinfo", "", "temp{node}", 1, false, true, DorinfoNaming::kOne,
     Placeholders::kMystic, DoorStart::kNodeDir, 38400, "", ""},
    // xtern_run (a pty) or xtern_door32 (the caller's telnet socket kept open).
    {"maximus", "Maximus NG", "Maximus NG", kStdioOrSocket, Io::kSocket, true, "dorinfo,door.sys,chain.txt",
     "door32.sys,dorinfo,door.sys,chain.txt", "tmp/node{node02x}", 0, false, true, DorinfoNaming::kOne,
     Placeholders::kPlain, DoorStart::kNodeDir, 38400, "", ""},
    // The node and the socket as the door's only arguments.
    {"magicka", "Magicka", "Magicka BBS", kStdioOrSocket, Io::kSocket, true, "door.sys,dorinfo,door32.sys",
     "door.sys,dorinfo,door32.sys", "node{node}", -1, false, true, DorinfoNaming::kOne, Placeholders::kPlain,
     DoorStart::kNodeDir, 38400, "", "{node};{socket}"},
};

}  // namespace

const Preset* find_preset(const std::string& name) {
  for (const Preset& preset : kPresets)
    if (strcasecmp(preset.name, name.c_str()) == 0) return &preset;
  return nullptr;
}

std::string preset_names() {
  std::string names;
  for (const Preset& preset : kPresets) names += (names.empty() ? "" : ", ") + std::string(preset.name);
  return names;
}

}  // namespace kestrix_run
