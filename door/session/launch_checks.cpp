// Launch mistakes, refused before the session starts: a BBS's door entry
// that names a drop file or a socket that is not there would otherwise
// screen whatever the door finds instead (an earlier caller's drop file in
// the current directory, telnet sent to a caller's terminal). Each message
// says what to put right.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kestrix/control.h"
#include "door/base/fatal.h"
#include "door/session/session.h"
#include "host/files.h"
#include "host/host.h"
#include "host/line.h"

namespace kestrix {
namespace {

constexpr size_t kMessageSize = 560;

// -d: a path that names nothing.
void check_drop_file_path() {
  const char* path = kx_control.launch_dropfile;
  if (kx_control.force_local || path[0] == '\0') return;
  uint16_t attributes = 0;
  if (host::files().get_attributes(path, &attributes) == host::kDosOk) return;
  char message[kMessageSize];
  std::snprintf(message, sizeof message,
                "-d names %s, which does not exist: give the drop file the BBS writes for this call, or its "
                "node directory.\n",
                path);
  fatal_start_error(message);
}

// -s: a descriptor that is not a socket (a BBS that gives the caller on
// standard I/O has none to give).
void check_socket() {
  if (!kx_control.launch_line_socket) return;
  const char* number = std::strchr(kx_control.launch_line, ':');
  const int fd = number != nullptr ? std::atoi(number + 1) : -1;
  if (host::inherited_handle_usable(fd, host::HandleKind::kSocket)) return;
  char message[kMessageSize];
  std::snprintf(message, sizeof message,
                "-s %d is no socket: descriptor %d is %s. Give -s the socket the BBS passes on, or --line "
                "stdio when the caller is on the door's standard input and output.\n",
                fd, fd, host::descriptor_kind(fd));
  fatal_start_error(message);
}

// A local session (LocalMode) for a door the BBS started with a caller's
// line: the caller would be screened as the sysop, with the sysop's console
// on the caller's terminal.
void check_local_with_line() {
  if (!kx_control.force_local || kx_control.launch_line[0] == '\0') return;
  char message[kMessageSize];
  std::snprintf(message, sizeof message,
                "The configuration asks for a local session (LocalMode), but the command line names the "
                "caller's line %s: take LocalMode out of the configuration a BBS starts the door with.\n",
                kx_control.launch_line);
  fatal_start_error(message);
}

}  // namespace

void check_launch() {
  check_drop_file_path();
  check_socket();
  check_local_with_line();
}

}  // namespace kestrix
