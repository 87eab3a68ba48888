// Serial devices: a modem or null-modem cable on /dev/ttyS0, /dev/ttyUSB0...
//
// The device is opened O_NOCTTY (a caller's hang-up must not signal the
// door) and O_NONBLOCK (the open must not wait for carrier), and set to raw
// 8N1 with RTS/CTS flow control. CLOCAL is off so that carrier matters: the
// kernel sees a dropped DCD as a hang-up. The modem wires are real: carrier
// is DCD (TIOCM_CAR), DTR and RTS are raised and lowered with TIOCMBIS and
// TIOCMBIC, CTS is read with TIOCMGET. The rate is the nearest speed termios
// knows. Output pending counts the driver's queue (TIOCOUTQ) as well.
//
// A device without modem control (a pty, some USB adapters answer TIOCMGET
// with an error) falls back to the stream line's ways: carrier is "the peer
// is still there" and lowering DTR closes the door's side.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "host/posix/line_kinds.h"
#include "host/posix/line_stream.h"

namespace host {
namespace {

struct Speed {
  uint32_t bits_per_second;
  speed_t code;
};

constexpr Speed kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

speed_t nearest_speed(uint32_t bits_per_second) {
  const Speed* best = &kSpeeds[0];
  for (const Speed& speed : kSpeeds) {
    const auto distance = [bits_per_second](uint32_t candidate) {
      return candidate > bits_per_second ? candidate - bits_per_second : bits_per_second - candidate;
    };
    if (distance(speed.bits_per_second) < distance(best->bits_per_second)) best = &speed;
  }
  return best->code;
}

// What a serial device needs beyond raw mode.
void device_settings(termios& settings) {
  settings.c_cflag |= CRTSCTS | CREAD;
  settings.c_cflag &= ~CLOCAL;
}

class SerialLine : public StreamLine {
 public:
  using StreamLine::StreamLine;

  bool carrier() override {
    int wires = 0;
    if (modem_wires(&wires)) return (wires & TIOCM_CAR) != 0;
    return no_wires_ ? StreamLine::carrier() : false;
  }

  void set_dtr(bool on) override {
    if (!set_wire(TIOCM_DTR, on) && no_wires_ && !on) close_door_side();
  }

  void set_rts(bool on) override { set_wire(TIOCM_RTS, on); }

  bool carrier_needs_looking() const override { return !no_wires_; }

  bool cts() override {
    int wires = 0;
    if (modem_wires(&wires)) return (wires & TIOCM_CTS) != 0;
    return true;
  }

  void set_rate(uint32_t bits_per_second) override {
    if (read_fd() < 0 || bits_per_second == 0) return;
    termios settings{};
    if (tcgetattr(read_fd(), &settings) != 0) return;
    cfsetspeed(&settings, nearest_speed(bits_per_second));
    tcsetattr(read_fd(), TCSANOW, &settings);
  }

 private:
  // False when the wires cannot be read; no_wires_ then tells whether the
  // device has none (as opposed to having hung up).
  bool modem_wires(int* wires) {
    // Known to have none: the kernel is not asked again (the status of a
    // busy port is read for every byte).
    if (read_fd() < 0 || no_wires_) return false;
    if (ioctl(read_fd(), TIOCMGET, wires) == 0) return true;
    no_wires_ = errno == ENOTTY || errno == EINVAL;
    return false;
  }

  bool set_wire(int wire, bool on) {
    if (read_fd() < 0 || no_wires_) return false;
    if (ioctl(read_fd(), on ? TIOCMBIS : TIOCMBIC, &wire) == 0) return true;
    no_wires_ = errno == ENOTTY || errno == EINVAL;
    return false;
  }

  bool no_wires_ = false;
};

}  // namespace

std::unique_ptr<Line> open_device_line(const std::string& name, const LineDescription& description,
                                       std::string* error) {
  const int fd = ::open(description.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = line_system_error(name, "cannot open the device");
    return nullptr;
  }
  if (!isatty(fd)) {
    ::close(fd);
    *error = line_error(name, "not a serial device");
    return nullptr;
  }
  LineDescriptors descriptors;
  descriptors.read_fd = descriptors.write_fd = fd;
  descriptors.owned = true;
  auto line = std::make_unique<SerialLine>(name, descriptors, /*telnet=*/false);
  if (!line->enter_raw_mode(&device_settings, error)) return nullptr;
  return line;
}

}  // namespace host
