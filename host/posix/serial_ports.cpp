// The POSIX serial ports: COM port n is the line KESTRIX_COM<n> names, else
// /dev/ttyS<n-1> (line_for_com_port).
//
// A port's line is opened on the first open() and kept for the process, so
// the caller stays on while the port layer closes and reopens the port
// around a child program. The lines close at process exit (on the exit
// list), which puts terminals back as they were found; raw mode's own exit
// hook covers a line whose close never comes.
#include <map>
#include <memory>
#include <string>

#include "host/caller_line.h"
#include "host/host.h"
#include "host/line.h"
#include "host/posix/posix_services.h"
#include "host/process.h"

namespace host {
namespace {

std::string unmapped_hint(int port) {
  const std::string variable = "KESTRIX_COM" + std::to_string(port + 1);
  return " (COM" + std::to_string(port + 1) + " is not mapped: set " + variable +
         "=stdio for a BBS that gives the door its standard streams, or " + variable + "=fd:N for its socket)";
}

class PosixSerialPorts : public SerialPorts {
 public:
  bool open(int port, std::string* error) override {
    if (lines_.count(port)) return true;
    const LineChoice choice = choose_com_port_line(port);
    const std::string& description = choice.description;
    std::string message;
    std::unique_ptr<Line> line = open_line(description, &message);
    // Most machines have a /dev/ttyS0 with nothing on it. Opening it for a
    // BBS that meant the door's standard streams would leave the caller
    // before a blank screen, so a port nobody mapped must show a caller.
    const bool unmapped = choice.source == LineSource::kSerialDevice;
    if (line && unmapped && !line->carrier()) {
      message = description + " has no carrier";
      line.reset();
    }
    if (!line) {
      if (unmapped) message += unmapped_hint(port);
      if (error) *error = message;
      return false;
    }
    if (!close_registered_) close_registered_ = process().at_exit(&close_all_at_exit);
    // The caller's character set and profile apply between the port
    // drivers and the line.
    lines_[port] = std::make_unique<CallerLine>(std::move(line));
    return true;
  }

  Line* line(int port) override {
    const auto found = lines_.find(port);
    return found == lines_.end() ? nullptr : found->second.get();
  }

  void close_all() { lines_.clear(); }

 private:
  static void close_all_at_exit();

  std::map<int, std::unique_ptr<Line>> lines_;
  bool close_registered_ = false;
};

// Never destroyed: the exit list closes the lines, and static destructors
// may already have run by then.
PosixSerialPorts& the_ports() {
  static auto* ports = new PosixSerialPorts;
  return *ports;
}

void PosixSerialPorts::close_all_at_exit() { the_ports().close_all(); }

}  // namespace

SerialPorts* posix_serial_ports() { return &the_ports(); }

}  // namespace host
