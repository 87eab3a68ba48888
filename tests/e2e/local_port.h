// Loopback TCP for the tests whose caller connects to a door on listen:.
#pragma once

#include <string>

namespace e2e {

// A port nobody listens on now: bound to port 0, asked which one it got.
int free_port();

// A socket connected to 127.0.0.1:`port`, retried until the door listens
// or `timeout_ms` passes; -1 then.
int connect_to_local_port(int port, int timeout_ms);

// A shell command that waits until something listens on 127.0.0.1:`port`,
// for a caller typed into a pane: a door started in the background may take
// longer than any fixed sleep on a loaded machine, and the door on listen:
// takes only one connection, so the wait looks at the kernel's socket
// table instead of connecting. Ends with "; " for the command that follows.
std::string wait_until_listening(int port);

}  // namespace e2e
