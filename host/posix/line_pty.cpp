/*
 * Makes a pseudo-terminal and runs the line on its slave end, while the master is kept in the same
 * object for whoever plays the caller. The two free functions find that object behind a plain Line
 * by dynamic_cast, so they can be called on a line of another kind.
 */
#include "host/posix/line_pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "host/posix/line_kinds.h"
#include "host/posix/line_stream.h"

namespace host {
namespace {

// The master outlives the slave's close: a base constructed before the
// stream line is destroyed after it.
struct PtyMaster {
  explicit PtyMaster(int fd) : master_fd(fd) {}
  ~PtyMaster() {
    if (master_fd >= 0) ::close(master_fd);
  }
  int master_fd;
};

class PtyLine : private PtyMaster, public StreamLine {
 public:
  PtyLine(const std::string& name, const LineDescriptors& descriptors, int master, std::string slave_name)
      : PtyMaster(master), StreamLine(name, descriptors, /*telnet=*/false), slave_name_(std::move(slave_name)) {}

  // Ownership moves to the taker: with -1 left behind, the destructor closes nothing and a second
  // call returns -1.
  int take_master() {
    const int fd = master_fd;
    master_fd = -1;
    return fd;
  }
  const std::string& slave_name() const { return slave_name_; }

 private:
  std::string slave_name_;
};

}  // namespace

std::unique_ptr<Line> open_pty_line(const std::string& name, std::string* error) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) {
    *error = line_system_error(name, "cannot make a pseudo-terminal");
    return nullptr;
  }
  // The slave cannot be opened before it is granted and unlocked. The path lies in a buffer that a
  // later ptsname() may overwrite; PtyLine keeps a copy.
  const char* slave_path = grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
  const int slave = slave_path ? ::open(slave_path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
  // Also reached when granting, unlocking or naming failed. The message is built before the close
  // so that errno is still the one of the failed step.
  if (slave < 0) {
    *error = line_system_error(name, "cannot open the pseudo-terminal");
    ::close(master);
    return nullptr;
  }
  LineDescriptors descriptors;
  descriptors.read_fd = descriptors.write_fd = slave;
  descriptors.owned = true;
  auto line = std::make_unique<PtyLine>(name, descriptors, master, slave_path);
  // The line owns the master by now, so on failure its destructor closes it and no close is needed
  // here.
  if (!line->enter_raw_mode(nullptr, error)) return nullptr;
  return line;
}

int take_pty_master(Line& line) {
  auto* pty = dynamic_cast<PtyLine*>(&line);
  return pty ? pty->take_master() : -1;
}

std::string pty_slave_name(const Line& line) {
  const auto* pty = dynamic_cast<const PtyLine*>(&line);
  return pty ? pty->slave_name() : std::string();
}

}  // namespace host
