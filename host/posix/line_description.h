// Line descriptions: the text that says which line a COM port stands for
// (KESTRIX_COM1=stdio, fd:3,telnet, connect:relay:2323, /dev/ttyS0, ...),
// taken apart before anything is opened.
//
// Offers:
//   LineKind, LineDescription   what the text describes
//   parse_line_description()    text -> description, or a message that
//                               names the line
//
// The forms (see host/line.h for what each one is):
//   stdio | pty                       exactly these words
//   fd:N[,telnet]                     N a decimal descriptor number
//   connect:HOST:PORT[,telnet]        HOST a name, an IPv4 address or [IPv6]
//   listen:ADDR:PORT[,telnet][,wait=SECONDS]
//                                     always telnet; the suffix is allowed;
//                                     waits at most SECONDS (1 to 86400,
//                                     default 300) for the caller
//   unix:PATH                         PATH taken as it is (commas and all)
//   /PATH                             a serial device, taken as it is
// Ports are 1 to 65535. Options follow the argument, each after a comma and
// each at most once, and only where the forms above show them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// How long a listen: line waits for its caller when the line does not say:
// long enough for a sysop to start a telnet client, short enough that a
// door nobody calls does not hold its node for ever.
constexpr int kDefaultCallerWaitSeconds = 300;

enum class LineKind : uint8_t { kStdio, kDescriptor, kConnect, kUnix, kListen, kDevice, kPty };

struct LineDescription {
  LineKind kind = LineKind::kStdio;
  int fd = -1;            // fd:N
  std::string host;       // connect:, listen: (brackets of IPv6 removed)
  uint16_t port = 0;      // connect:, listen:
  std::string path;       // unix:, devices
  bool telnet = false;
  int caller_wait_seconds = kDefaultCallerWaitSeconds;  // listen:
};

// True with *description filled; false with *error set to a message naming
// the line, such as: line "fd:x": the descriptor is not a number.
bool parse_line_description(std::string_view text, LineDescription* description, std::string* error);

}  // namespace host
