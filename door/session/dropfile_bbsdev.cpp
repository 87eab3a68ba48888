// BBSDEV.DRP: nineteen UTF-8 lines that a BBS writes for a door it starts,
// names in the environment variable BBSDEV_DRP and deletes afterwards (so
// nothing is written back). The format asks a door to refuse a file whose
// fields it cannot use rather than guess: every line is checked first, and
// a file that breaks the format changes nothing and leaves a log note that
// names the line; the drop-file step then goes on with the other files.
//
// Communications: "local" is a local session; "stdio" the door's standard
// input and output; "socket" and "serial" a descriptor the door inherits
// (checked like DOOR32.SYS's handle: one that is not open falls back on
// standard input and output); "fossil" and "uart" name a COM port, whose
// line KESTRIX_COM<n> maps. Names arrive in UTF-8 and are kept in code page
// 437, as the library keeps all text; line 12, the caller's character set,
// is kept in caller_charset for the stage that translates the caller's
// output.
#include <cstdio>
#include <cstring>
#include <string>

#include "door/base/base.h"
#include "door/base/library_state.h"
#include "door/session/bbsdev_field.h"
#include "door/session/dropfile.h"
#include "door/session/dropfile_lines.h"
#include "door/util/util.h"
#include "host/clock.h"
#include "host/host.h"
#include "host/line.h"
#include "host/notes.h"
#include "host/utf8_input.h"
#include "kestrix/control.h"

namespace kestrix {
namespace {

using namespace dropfile_lines;

constexpr int kLineCount = 19;

enum class Comm : uint8_t { kLocal, kStdio, kSocket, kSerial, kUart, kFossil, kWinSerial };

struct CommName {
  const char* name;
  Comm comm;
};
constexpr CommName kCommNames[] = {
    {"local", Comm::kLocal},   {"stdio", Comm::kStdio}, {"socket", Comm::kSocket},     {"serial", Comm::kSerial},
    {"uart", Comm::kUart},     {"fossil", Comm::kFossil}, {"winserial", Comm::kWinSerial},
};

// UART base addresses of COM1 to COM4.
constexpr uint16_t kComBases[] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};

using Lines = std::string[kLineCount + 1];  // 1-based

// What is wrong with a line, for the log; null while all is well.
struct Refusal {
  int line = 0;
  const char* why = nullptr;
};

bool is_number(const std::string& text, long low, long high, long* value) {
  return exact_number(text, low, high, value);
}

bool is_hex(const std::string& text, long* value) {
  if (text.empty() || text.size() > 4) return false;
  long n = 0;
  for (char c : text) {
    const int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                      : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (digit < 0) return false;
    n = n * 16 + digit;
  }
  *value = n;
  return true;
}

bool is_yes_no(const std::string& text) { return text == "Y" || text == "N"; }

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// "2026-12-25T21:30:00+01:00" (fractions of a second and Z allowed) as
// calendar seconds; false when it is not such a time.
bool rfc3339_seconds(const std::string& text, int64_t* seconds) {
  int year, month, day, hour, minute, second, consumed = 0;
  char separator;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%n", &year, &month, &day, &separator, &hour, &minute,
                  &second, &consumed) != 7 ||
      consumed != 19)
    return false;
  if ((separator != 'T' && separator != 't' && separator != ' ') || month < 1 || month > 12 || day < 1 ||
      day > 31 || hour > 23 || minute > 59 || second > 60)
    return false;
  size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    ++at;
    const size_t digits = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == digits) return false;
  }
  int offset_minutes = 0;
  const std::string zone = text.substr(at);
  if (zone == "Z" || zone == "z") {
    offset_minutes = 0;
  } else if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && zone[3] == ':') {
    long h = 0, m = 0;
    if (!is_number(zone.substr(1, 2), 0, 23, &h) || !is_number(zone.substr(4, 2), 0, 59, &m)) return false;
    offset_minutes = static_cast<int>((zone[0] == '-' ? -1 : 1) * (h * 60 + m));
  } else {
    return false;
  }
  *seconds = days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
             hour * 3600 + minute * 60 + second - offset_minutes * 60;
  return true;
}

bool comm_from(const std::string& name, Comm* comm) {
  for (const CommName& c : kCommNames) {
    if (name == c.name) {
      *comm = c.comm;
      return true;
    }
  }
  return false;
}

// Checks every line; the first fault found is the one reported.
Refusal check(const Lines& l) {
  for (int i = 1; i <= kLineCount; ++i)
    if (const char* fault = bbsdev_field_fault(l[i])) return {i, fault};
  if (l[1].size() < 3 || l[1].compare(0, 2, "1.") != 0 || !is_number(l[1].substr(2), 0, 999, nullptr))
    return {1, "is not a format version 1.x"};
  Comm comm;
  if (!comm_from(l[2], &comm)) return {2, "names no known communications type"};
  long value = 0;
  switch (comm) {
    case Comm::kLocal:
    case Comm::kStdio:
      if (!l[3].empty()) return {3, "should be empty for this communications type"};
      break;
    case Comm::kSocket:
    case Comm::kSerial:
      if (!is_number(l[3], 0, 1 << 20, nullptr)) return {3, "is not a descriptor number"};
      break;
    case Comm::kFossil:
      if (!is_number(l[3], 0, 254, nullptr)) return {3, "is not a FOSSIL port from 0 to 254"};
      break;
    case Comm::kUart: {
      const size_t comma = l[3].find(',');
      if (comma == std::string::npos || !is_hex(l[3].substr(0, comma), &value) ||
          !is_number(l[3].substr(comma + 1), 0, 15, nullptr))
        return {3, "is not IOBASE,IRQ"};
      break;
    }
    case Comm::kWinSerial:
      return {2, "names a Windows serial handle, which a door on this system cannot use"};
  }
  if (l[4].empty()) return {4, "gives no user alias"};
  if (!is_number(l[6], 1, 9999, nullptr)) return {6, "is not a screen width"};
  if (!is_number(l[7], 1, 9999, nullptr)) return {7, "is not a screen height"};
  if (!is_yes_no(l[8])) return {8, "is neither Y nor N"};
  if (!is_yes_no(l[9])) return {9, "is neither Y nor N"};
  int64_t logoff = 0;
  if (!l[11].empty() && !rfc3339_seconds(l[11], &logoff)) return {11, "is not an RFC 3339 time"};
  if (l[17] != "sysop" && l[17] != "cosysop" && !is_number(l[17], 0, 65535, nullptr))
    return {17, "is neither sysop, cosysop nor a number"};
  if (!is_number(l[18], 0, 65535, nullptr)) return {18, "is not a node number"};
  if (!is_yes_no(l[19])) return {19, "is neither Y nor N"};
  return {};
}

// UTF-8 text in code page 437 ('?' for what it lacks), cut to the field.
template <size_t N>
void take_utf8(char (&field)[N], const std::string& text) {
  host::Utf8InputDecoder decoder;
  std::string cp437;
  decoder.decode(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &cp437);
  if (decoder.in_character()) cp437 += static_cast<char>(host::Utf8InputDecoder::kStandIn);
  kx_copy_text(field, cp437.c_str(), N);
}

void descriptor_line(const std::string& number, bool telnet) {
  const long fd = std::strtol(number.c_str(), nullptr, 10);
  const host::HandleKind kind = telnet ? host::HandleKind::kSocket : host::HandleKind::kTerminal;
  if (host::inherited_handle_usable(static_cast<int>(fd), kind)) {
    std::snprintf(dropfile_line, sizeof dropfile_line, "fd:%ld%s", fd, telnet ? ",telnet" : "");
    return;
  }
  kx_copy_text(dropfile_line, "stdio", sizeof dropfile_line);
  char text[kNoteSize];
  std::snprintf(text, sizeof text, "BBSDEV.DRP descriptor %ld is not an open %s: the caller's line falls back on standard I/O",
                fd, telnet ? "socket" : "serial device");
  host::note(text);
}

void take_connection(const Lines& l) {
  Comm comm = Comm::kLocal;
  comm_from(l[2], &comm);
  kx_control.port_number = 0;
  kx_control.baud = comm == Comm::kLocal ? 0 : kNominalRemoteRate;
  switch (comm) {
    case Comm::kLocal:
    case Comm::kWinSerial:
      break;
    case Comm::kStdio:
      kx_copy_text(dropfile_line, "stdio", sizeof dropfile_line);
      break;
    case Comm::kSocket:
      descriptor_line(l[3], true);
      break;
    case Comm::kSerial:
      descriptor_line(l[3], false);
      break;
    case Comm::kFossil:
      kx_control.port_number = static_cast<int8_t>(std::strtol(l[3].c_str(), nullptr, 10));
      break;
    case Comm::kUart: {
      const long base = std::strtol(l[3].c_str(), nullptr, 16);
      for (size_t port = 0; port < sizeof kComBases / sizeof kComBases[0]; ++port)
        if (kComBases[port] == base) kx_control.port_number = static_cast<int8_t>(port);
      break;
    }
  }
}

void take_fields(const Lines& l) {
  kx_control.dropfile_kind = kDropBbsdevDrp;
  take_connection(l);
  take_utf8(kx_control.caller_alias, l[4]);
  take_utf8(kx_control.caller_name, l[4]);  // the only name the format gives
  long width = 0, height = 0;
  is_number(l[6], 1, 9999, &width);
  is_number(l[7], 1, 9999, &height);
  kx_control.caller_screen_width = static_cast<uint8_t>(width > 255 ? 255 : width);
  kx_control.caller_screen_rows = static_cast<uint16_t>(height);
  kx_control.caller_rip = l[9] == "Y" ? 1 : 0;
  kx_control.caller_ansi = (l[8] == "Y" || l[9] == "Y") ? 1 : 0;
  kx_control.caller_avatar = 0;
  int64_t logoff = 0;
  kx_control.caller_minutes_left = rfc3339_seconds(l[11], &logoff)
                                       ? clamp_minutes_left((logoff - host::clock().seconds()) / 60)
                                       : kMostMinutesLeft;  // no limit
  kx_copy_text(caller_charset, l[12].c_str(), sizeof caller_charset);
  take_utf8(kx_control.board_name, l[15]);
  take_utf8(kx_control.operator_name, l[16]);
  long security = 0;
  if (l[17] == "sysop") {
    security = 255;
  } else if (l[17] == "cosysop") {
    security = 254;
  } else {
    is_number(l[17], 0, 65535, &security);
  }
  kx_control.caller_security = static_cast<uint16_t>(security);
  long node = 0;
  is_number(l[18], 0, 65535, &node);
  if (node != 0) kx_control.node_number = static_cast<uint16_t>(node);
}

// The next line as it is, NUL bytes included, without its line feed (text
// mode has dropped the carriage return); false at the end of the file. A
// line too long to be a field keeps one byte more than a field may have,
// which the check refuses.
bool read_field_line(host::Stream& file, std::string* line) {
  line->clear();
  for (;;) {
    const int c = file.get_char();
    if (c < 0) return !line->empty();
    if (c == '\n') return true;
    if (line->size() <= kMostBbsdevFieldBytes) line->push_back(static_cast<char>(c));
  }
}

}  // namespace

bool load_bbsdev_drp(host::Stream& file) {
  Lines lines;
  for (int i = 1; i <= kLineCount; ++i) {
    if (!read_field_line(file, &lines[i])) {
      char text[kNoteSize];
      std::snprintf(text, sizeof text, "BBSDEV.DRP refused: it ends before line %d of %d", i, kLineCount);
      host::note(text);
      return false;
    }
  }
  const Refusal refusal = check(lines);
  if (refusal.why != nullptr) {
    char text[kNoteSize];
    std::snprintf(text, sizeof text, "BBSDEV.DRP refused: line %d %s", refusal.line, refusal.why);
    host::note(text);
    return false;
  }
  take_fields(lines);
  return true;
}

}  // namespace kestrix
