// Serial ports: which caller line stands behind each COM port.
//
// Both serial drivers reach the caller through here: the FOSSIL service and
// the UART models on the bus each take the line of their port. A port's line
// is opened once (the port layer asks for it when it opens the port, so that
// a line that cannot be opened is reported by name) and stays open until the
// process ends or hang-up closes it, so the line survives the port being
// closed and reopened around a child program.
//
// The drivers do not write to the line itself but to the port's paced line
// (paced_line.h), which gathers output and looks at the line about once a
// millisecond while output flows; hand_on_output() sends what every paced
// line holds, look_afresh() makes their next question ask the line.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "host/paced_line.h"

namespace host {

class Line;

class SerialPorts {
 public:
  virtual ~SerialPorts() = default;
  // Opens the line of COM port `port` (0 = COM1) if it is not open yet:
  // KESTRIX_COM<port+1>, else /dev/ttyS<port>. False with a message that
  // names the line when it cannot be opened.
  virtual bool open(int port, std::string* error) = 0;
  // The port's open line, or null.
  virtual Line* line(int port) = 0;

  // The port's line behind its pacing, or null when the port has no line.
  // The drivers' only way to the caller.
  PacedLine* paced_line(int port);
  void hand_on_output();
  void look_afresh();
  // Bytes all paced lines have handed to their lines so far.
  uint64_t bytes_sent() const;

 private:
  std::map<int, std::unique_ptr<PacedLine>> paced_;
};

}  // namespace host
