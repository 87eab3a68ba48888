// Lending the caller's line to a child program. The port is closed around
// the run (the driver lets go), but the line stays open, so a program the
// door runs can talk to the caller itself when the BBS handed the caller
// over as descriptors (stdio, fd:N), as programs started by the BBS do.
#include "door/com/com.h"
#include "host/host.h"
#include "host/line.h"
#include "host/serial_ports.h"
#include "kestrix/control.h"

namespace kestrix {
namespace {

host::Line* lent_line = nullptr;

host::Line* caller_line() {
  if (kx_control.baud == 0) return nullptr;
  return host::serial_ports().line(static_cast<uint8_t>(kx_control.port_number));
}

}  // namespace

int lend_caller_line() {
  host::Line* line = caller_line();
  if (line == nullptr || line->child_fd() < 0) return -1;
  line->lend_to_child();
  lent_line = line;
  return line->child_fd();
}

void take_caller_line_back() {
  if (lent_line == nullptr) return;
  lent_line->take_back_from_child();
  lent_line = nullptr;
}

}  // namespace kestrix
