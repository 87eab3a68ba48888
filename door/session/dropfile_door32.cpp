// DOOR32.SYS: eleven lines that today's BBSes write for native doors: how
// the caller is connected (and the handle of the connection the door
// inherits), the rate, the caller's record, names, security, minutes left,
// emulation and node. Nothing of it is written back.
//
// Comm type 0 is no local session: BBSes on Unix write it when the caller
// is on the door's standard input and output (a pty the BBS relays), whose
// handle they give as -1, or as a socket the door must leave alone. So 0 is
// the stdio line, and its handle is not looked at.
//
// The handle is never taken on trust: only an open socket (comm type 2) or
// an open terminal (type 1) becomes the caller's line. Anything else (-1
// and 0 are what BBSes write when they share none) falls back on standard
// input and output, which KESTRIX_COM1 or the command line may still
// replace, and the log says so.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "door/base/base.h"
#include "door/base/library_state.h"
#include "door/session/dropfile.h"
#include "door/session/dropfile_lines.h"
#include "door/util/util.h"
#include "host/notes.h"
#include "host/line.h"
#include "kestrix/control.h"

namespace kestrix {
namespace {

using namespace dropfile_lines;

enum : int { kCommStdio = 0, kCommSerial = 1, kCommTelnet = 2 };

// What the reader gathers before it decides; lines are checked first so a
// broken file changes nothing.
struct Door32 {
  long comm_type = -1;
  long handle = -1;
  uint32_t rate = 0;
  uint32_t record = 0;  // counted from 1; 0 = none
  char real_name[sizeof kx_control.caller_name] = {};
  char alias[sizeof kx_control.caller_alias] = {};
  uint16_t security = 0;
  int16_t minutes = 0;
  long emulation = 0;
  char node[16] = {};  // line 11 as written, taken once the file is whole
};

// A whole number with the blanks some BBSes pad it with; false for anything
// else, so that a mangled comm type or handle is refused.
bool whole_number(const char* line, long* value) {
  std::string_view text = line;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n')) text.remove_suffix(1);
  return exact_number(text, -99999999, 99999999, value);
}

// The emulations: 0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 and up ANSI.
void take_emulation(long emulation) {
  kx_control.caller_ansi = emulation >= 1 ? 1 : 0;
  kx_control.caller_avatar = emulation == 2 ? 1 : 0;
  kx_control.caller_rip = emulation == 3 ? 1 : 0;
}

void note(const char* format, long handle) {
  char text[kNoteSize];
  std::snprintf(text, sizeof text, format, handle);
  host::note(text);
}

// The caller's line from the handle, checked; else standard input and
// output.
void take_line(long comm_type, long handle) {
  const bool telnet = comm_type == kCommTelnet;
  const host::HandleKind kind = telnet ? host::HandleKind::kSocket : host::HandleKind::kTerminal;
  if (handle > 0 && handle <= 1 << 20 && host::inherited_handle_usable(static_cast<int>(handle), kind)) {
    std::snprintf(dropfile_line, sizeof dropfile_line, "fd:%ld%s", handle, telnet ? ",telnet" : "");
    return;
  }
  kx_copy_text(dropfile_line, "stdio", sizeof dropfile_line);
  note(telnet ? "DOOR32.SYS handle %ld is not an open socket: the caller's line falls back on standard I/O"
              : "DOOR32.SYS handle %ld is not an open serial device: the caller's line falls back on standard I/O",
       handle);
}

bool read_door32(host::Stream& file, Door32& d) {
  char line[kScratchSize];
  const auto next = [&] { return read_whole_line(file, line, kScratchLimit); };
  long number = 0;
  if (!next() || !whole_number(line, &d.comm_type)) return false;
  if (d.comm_type < kCommStdio || d.comm_type > kCommTelnet) return false;
  if (!next() || !whole_number(line, &d.handle)) return false;
  if (!next()) return false;
  d.rate = number32(line);
  if (!next()) return false;  // the BBS's software and version
  if (!next()) return false;
  if (whole_number(line, &number) && number > 0) d.record = number32(line);
  if (!next()) return false;
  take_text(d.real_name, line, sizeof d.real_name - 1);
  if (!next()) return false;
  take_text(d.alias, line, sizeof d.alias - 1);
  if (!next()) return false;
  d.security = static_cast<uint16_t>(number16(line));
  if (!next()) return false;
  d.minutes = minutes_left_from(line);
  if (!next()) return false;
  d.emulation = number16(line);
  if (!next()) return false;
  take_text(d.node, line, sizeof d.node - 1);
  return true;
}

}  // namespace

bool load_door32_sys(host::Stream& file) {
  Door32 d;
  if (!read_door32(file, d)) return false;
  kx_control.dropfile_kind = kDropDoor32Sys;
  kx_control.port_number = 0;
  kx_control.baud = d.rate != 0 ? d.rate : kNominalRemoteRate;
  if (d.comm_type == kCommStdio) {
    kx_copy_text(dropfile_line, "stdio", sizeof dropfile_line);
  } else {
    take_line(d.comm_type, d.handle);
  }
  if (d.record > 0) {
    kx_control.caller_record = d.record - 1;
    kx_control.caller_record_known = 1;
  }
  kx_copy_text(kx_control.caller_name, d.real_name[0] ? d.real_name : d.alias, sizeof kx_control.caller_name);
  kx_copy_text(kx_control.caller_alias, d.alias, sizeof kx_control.caller_alias);
  kx_control.caller_security = d.security;
  kx_control.caller_minutes_left = d.minutes;
  take_emulation(d.emulation);
  if (number32(d.node) != 0) take_node(d.node, 11);
  return true;
}

}  // namespace kestrix
