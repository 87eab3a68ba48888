// Loopback TCP for the tests whose caller connects to a door on listen:.
#pragma once

namespace e2e {

// A port nobody listens on now: bound to port 0, asked which one it got.
int free_port();

// A socket connected to 127.0.0.1:`port`, retried until the door listens
// or `timeout_ms` passes; -1 then.
int connect_to_local_port(int port, int timeout_ms);

}  // namespace e2e
