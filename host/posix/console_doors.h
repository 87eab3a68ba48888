// Console doors: finding the doors that serve their console on a socket,
// and reaching one, from the sysop's side (`tarnwell --attach`, `--list`).
//
// A door is reached only through a socket whose far end is the sysop's own
// user (SO_PEERCRED), in a run directory that is the user's alone: a socket
// someone else put in the way could otherwise show a false screen or ask
// the attacher to run a program. A socket nobody answers on is a killed
// door's and is passed over.
//
// Offers: RunningDoor, find_running_doors(), connect_to_door(),
// read_frame_waiting() and write_all_frames().
#pragma once

#include <string>
#include <vector>

#include "host/posix/console_wire.h"

namespace host {

struct RunningDoor {
  std::string path;
  ConsoleListing listing;
};

// Every door in the run directories that answers a listing request, by node.
std::vector<RunningDoor> find_running_doors();

// The socket of `node` in the run directories; empty when there is none.
std::string find_node_socket(int node);

// A connected socket to the door at `path`, checked to be the user's own;
// -1 with a sentence in *error.
int connect_to_door(const std::string& path, std::string* error);

// Waits up to `timeout_ms` for the next whole frame. False on a time-out,
// the end of the connection or a frame that cannot be right.
bool read_frame_waiting(int fd, FrameReader& reader, int timeout_ms, ConsoleFrame* type, std::string* payload);

// Writes everything (the attacher may wait for the door; the door never
// waits for it). False when the connection is gone.
bool write_all_frames(int fd, const std::string& frames);

}  // namespace host
