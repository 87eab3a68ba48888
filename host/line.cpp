// The COM port map: which line stands for a COM port, and who said so.
#include <cstdio>
#include <map>

#include "host/host.h"
#include "host/line.h"
#include "host/process.h"

namespace host {
namespace {

// The door's own names, by port; the environment sits between the two.
std::map<int, std::string>& named_by(LineSource source) {
  // Allocated on first use and never deleted, so the names stay readable even while static objects
  // are being destroyed at exit.
  static auto* command_line = new std::map<int, std::string>;
  static auto* drop_file = new std::map<int, std::string>;
  // Any source but the command line lands in the drop file's map, so callers must pass only those
  // two.
  return source == LineSource::kCommandLine ? *command_line : *drop_file;
}

const std::string* named_line(LineSource source, int port) {
  const auto& names = named_by(source);
  const auto found = names.find(port);
  return found == names.end() ? nullptr : &found->second;
}

const char* environment_line(int port) {
  char variable[32];
  std::snprintf(variable, sizeof variable, "KESTRIX_COM%d", port + 1);
  const char* mapped = process().get_env(variable);
  // A variable set to nothing counts as unset, which lets the drop file or the serial device have
  // its turn.
  return mapped && *mapped ? mapped : nullptr;
}

}  // namespace

void name_com_port_line(int port, LineSource source, const std::string& description) {
  if (source != LineSource::kCommandLine && source != LineSource::kDropFile) return;
  if (description.empty()) {
    // Erased rather than stored empty: an entry with no text would still be found and hide the
    // weaker sources.
    named_by(source).erase(port);
  } else {
    named_by(source)[port] = description;
  }
}

LineChoice choose_com_port_line(int port) {
  if (const std::string* named = named_line(LineSource::kCommandLine, port)) {
    return {*named, LineSource::kCommandLine};
  }
  if (const char* mapped = environment_line(port)) return {mapped, LineSource::kEnvironment};
  if (const std::string* named = named_line(LineSource::kDropFile, port)) {
    return {*named, LineSource::kDropFile};
  }
  char device[32];
  // Not raised by one as in the variable's name: port 0 is KESTRIX_COM1 but /dev/ttyS0.
  std::snprintf(device, sizeof device, "/dev/ttyS%d", port);
  return {device, LineSource::kSerialDevice};
}

// Can be true while the command line's name still wins the port.
bool com_port_mapped_by_environment(int port) { return environment_line(port) != nullptr; }

std::string line_for_com_port(int port) { return choose_com_port_line(port).description; }

}  // namespace host
