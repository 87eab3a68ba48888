// Line kinds: one opener per kind of line, which open_line() picks by the
// parsed description. Each returns the open line, or null with *error set
// to a message that names the line (`name`, the description as given).
//
//   line_descriptor.cpp  stdio, fd:N
//   line_socket.cpp      connect:, unix:, listen:
//   line_serial.cpp      serial devices
//   line_pty.cpp         pty
#pragma once

#include <memory>
#include <string>

#include "host/line.h"
#include "host/posix/line_description.h"

namespace host {

std::unique_ptr<Line> open_stdio_line(const std::string& name, std::string* error);
std::unique_ptr<Line> open_descriptor_line(const std::string& name, const LineDescription& description,
                                           std::string* error);
std::unique_ptr<Line> open_connect_line(const std::string& name, const LineDescription& description,
                                        std::string* error);
std::unique_ptr<Line> open_unix_line(const std::string& name, const LineDescription& description,
                                     std::string* error);
std::unique_ptr<Line> open_listen_line(const std::string& name, const LineDescription& description,
                                       std::string* error);
std::unique_ptr<Line> open_device_line(const std::string& name, const LineDescription& description,
                                       std::string* error);
std::unique_ptr<Line> open_pty_line(const std::string& name, std::string* error);

// "line \"NAME\": REASON", the form of every message about a line.
std::string line_error(const std::string& name, const std::string& reason);
// The same with strerror(errno) after the reason.
std::string line_system_error(const std::string& name, const std::string& reason);

}  // namespace host
