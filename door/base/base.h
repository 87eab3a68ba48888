// Codes that several modules of the library share, each declared here once:
// the control characters the door acts on, the kinds of drop file a session
// can have read, the requests the status-line drawer is called with, and the
// test for a local port.
//
// This header sits below every other module of the library and includes
// nothing of it (only the host's names of the control characters), so any
// module may use it.
#pragma once

#include <cstdint>

#include "host/control_chars.h"

namespace kestrix {

// --- Control characters: named once for every layer in host/control_chars.h ---

using host::kBackspace;
using host::kBell;
using host::kCarriageReturn;
using host::kCtrlA;
using host::kCtrlC;
using host::kCtrlF;
using host::kCtrlK;
using host::kCtrlV;
using host::kCtrlX;
using host::kCtrlY;
using host::kCtrlZ;
using host::kEscape;
using host::kFormFeed;
using host::kLineFeed;

// --- Drop-file kinds: the values of dropfile_kind, what was read and so
// what the write-back writes ---

enum : uint8_t {
  kDropDorinfo = 0,           // DORINFOn.DEF
  kDropExitinfo476 = 1,       // EXITINFO.BBS of 452 to 476 bytes, with DORINFO1.DEF
  kDropExitinfoExtended = 2,  // EXITINFO.BBS of 1493 to 2362 bytes, with DORINFO1.DEF
  kDropChainTxt = 3,
  kDropSfdoorsDat = 4,
  kDropCallinfoBbs = 5,
  kDropDoorSys = 6,           // COM-port form, at least 31 lines but not all 52
  kDropDoorSysShort = 7,      // the five-line form
  kDropExitinfo644 = 8,       // EXITINFO.BBS of 477 to 1492 bytes, with DORINFO1.DEF
  kDropCustom = 9,            // described by the configuration file, read by its reader
  kDropDoorSys52 = 10,        // COM-port form, all 52 lines
  kDropExitinfoFull = 11,     // EXITINFO.BBS of 2363 bytes or more, with DORINFO1.DEF
  kDropDoor32Sys = 12,        // DOOR32.SYS (nothing written back)
  kDropBbsdevDrp = 13,        // BBSDEV.DRP (nothing written back; the BBS deletes it)
  kDropNone = 100,            // local session, or nothing was read
};

// --- Status-line drawer requests: the byte the drawer hook is called with ---

enum : uint8_t {
  kDrawPage0 = 0,         // 0 to 8: draw that page
  kDrawHelpPage = 7,      // the sysop's keys
  kNoStatusPage = 8,      // the page that shows no status line
  kRefreshPage0 = 10,     // 10 + n: refresh the changing items of page n
  kDrawerStart = 20,      // session start: the drawer sets up its keys
  kDrawerCustomKey = 21,  // the sysop pressed one of the application's keys
};

// --- The local port ---

// port_number of a local session: a drop file's COM0 (port number -1) or a
// port byte of 0xFF. Readers that find it set the rate to 0.
constexpr uint8_t kLocalPort = 0xFF;
inline bool is_local_port(int8_t port_number) { return static_cast<uint8_t>(port_number) == kLocalPort; }

// The rate of a remote caller whose BBS gives none (a socket or a pty has
// no rate): the session is local while baud is 0.
constexpr uint32_t kNominalRemoteRate = 38400;

}  // namespace kestrix
