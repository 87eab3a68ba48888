// Opening a line: the description is parsed and handed to its kind's
// opener; messages name the line as it was given.
#include <cerrno>
#include <cstring>

#include "host/posix/line_kinds.h"

namespace host {

std::string line_error(const std::string& name, const std::string& reason) {
  return "line \"" + name + "\": " + reason;
}

// Reads errno, so call it before any cleanup, such as close(), that could change it.
std::string line_system_error(const std::string& name, const std::string& reason) {
  return line_error(name, reason + " (" + std::strerror(errno) + ")");
}

std::unique_ptr<Line> open_line(const std::string& text, std::string* error) {
  // Gives the parser and the openers a string to write to when the caller passed null, so none of
  // them has to test the pointer.
  std::string ignored;
  if (!error) error = &ignored;
  LineDescription description;
  if (!parse_line_description(text, &description, error)) return nullptr;
  // The text itself is passed on as the name, which is how later messages can quote it. Stdio and
  // pty carry no argument, so their openers get no description. A new LineKind needs a case here
  // as well as a row in the parser's table.
  switch (description.kind) {
    case LineKind::kStdio:
      return open_stdio_line(text, error);
    case LineKind::kDescriptor:
      return open_descriptor_line(text, description, error);
    case LineKind::kConnect:
      return open_connect_line(text, description, error);
    case LineKind::kUnix:
      return open_unix_line(text, description, error);
    case LineKind::kListen:
      return open_listen_line(text, description, error);
    case LineKind::kDevice:
      return open_device_line(text, description, error);
    case LineKind::kPty:
      return open_pty_line(text, error);
  }
  *error = line_error(text, "unknown kind of line");
  return nullptr;
}

}  // namespace host
