// Descriptor lines: the caller on descriptors the door inherited.
//
//   stdio  reads standard input, writes standard output: the pty or the
//          pipes a BBS started the door on, or a socket (inetd style). When
//          standard input is a terminal it is the caller's, so the console
//          goes headless before it could start on it, and the terminal is
//          in raw mode while the line is open. Hang-up puts /dev/null in
//          place of the caller's descriptors (standard error too, when it is
//          the same terminal), so that the numbers stay taken.
//   fd:N   the descriptor a BBS passed on, usually a socket; a pipe or a
//          terminal works too (a terminal is put in raw mode). Hang-up shuts
//          a socket down and closes the descriptor.
// A child program may be given the line: child_fd() is N for fd:N, and 0 for
// stdio when standard input is open for reading and writing (a pty or a
// socket); with separate pipes the child inherits 0 and 1 as they are.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/posix/line_io.h"
#include "host/posix/line_kinds.h"
#include "host/posix/line_stream.h"

namespace host {
namespace {

bool read_write(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) == O_RDWR;
}

std::unique_ptr<Line> finish(std::unique_ptr<StreamLine> line, std::string* error) {
  if (!line->enter_raw_mode(nullptr, error)) return nullptr;
  return line;
}

}  // namespace

std::unique_ptr<Line> open_stdio_line(const std::string& name, std::string* error) {
  if (!descriptor_open(STDIN_FILENO)) {
    *error = line_error(name, "standard input is closed");
    return nullptr;
  }
  if (!descriptor_open(STDOUT_FILENO)) {
    *error = line_error(name, "standard output is closed");
    return nullptr;
  }
  LineDescriptors descriptors;
  descriptors.read_fd = STDIN_FILENO;
  descriptors.write_fd = STDOUT_FILENO;
  descriptors.shared_flags = true;
  descriptors.hang_up_to_null = true;
  descriptors.child_fd = read_write(STDIN_FILENO) ? STDIN_FILENO : -1;
  return finish(std::make_unique<StreamLine>(name, descriptors, /*telnet=*/false), error);
}

std::unique_ptr<Line> open_descriptor_line(const std::string& name, const LineDescription& description,
                                           std::string* error) {
  const int fd = description.fd;
  if (!descriptor_open(fd)) {
    *error = line_error(name, "descriptor " + std::to_string(fd) + " is not open");
    return nullptr;
  }
  LineDescriptors descriptors;
  descriptors.read_fd = descriptors.write_fd = fd;
  descriptors.shared_flags = true;
  descriptors.child_fd = fd;
  return finish(std::make_unique<StreamLine>(name, descriptors, description.telnet), error);
}

bool inherited_handle_usable(int fd, HandleKind kind) {
  // 0 is standard input: a BBS that writes it shares nothing of its own.
  if (fd <= 0 || !descriptor_open(fd)) return false;
  struct stat info {};
  if (fstat(fd, &info) != 0) return false;
  return kind == HandleKind::kSocket ? S_ISSOCK(info.st_mode) : isatty(fd) == 1;
}

const char* descriptor_kind(int fd) {
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0) return "not open";
  if (S_ISSOCK(info.st_mode)) return "a socket";
  if (isatty(fd) == 1) return "a terminal";
  if (S_ISFIFO(info.st_mode)) return "a pipe";
  if (S_ISREG(info.st_mode)) return "a file";
  return "a device";
}

}  // namespace host
