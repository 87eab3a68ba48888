/*
 * Finds running doors and moves frames over their sockets. The two finders walk the same run
 * directories and skip those that run_directory_usable() refuses. find_running_doors() also
 * connects to each candidate and keeps those that answer with a listing, while find_node_socket()
 * stops at the first socket file and leaves it to connect_to_door() to learn whether a door is
 * behind it. read_frame_waiting() and write_all_frames() serve both the listing and the attach
 * session, and try again when a signal interrupts them.
 */
#include "host/posix/console_doors.h"

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/posix/console_run_dir.h"
#include "host/posix/console_server.h"
#include "host/posix/monotonic_clock.h"

namespace host {
namespace {

// A live door answers a listing at once; a busy one within this.
constexpr int kListingTimeoutMs = 2000;

std::vector<std::string> run_directories() {
  return console_run_directories(std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), geteuid());
}

bool is_socket(const std::string& path) {
  struct stat status {};
  // lstat does not follow links, so a symbolic link to a socket is not taken for one.
  return lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

bool ask_listing(const std::string& path, ConsoleListing* listing) {
  std::string error;
  const int fd = connect_to_door(path, &error);
  if (fd < 0) return false;
  std::string hello;
  append_frame(&hello, ConsoleFrame::kHello, encode_hello({kConsoleWireVersion, ConsolePurpose::kList}));
  FrameReader reader;
  ConsoleFrame type{};
  std::string payload;
  bool answered = write_all_frames(fd, hello) && read_frame_waiting(fd, reader, kListingTimeoutMs, &type, &payload) &&
                  type == ConsoleFrame::kListing;
  if (answered) {
    const auto decoded = decode_listing(payload);
    answered = decoded.has_value();
    if (answered) *listing = *decoded;
  }
  close(fd);
  return answered;
}

}  // namespace

std::vector<RunningDoor> find_running_doors() {
  std::vector<RunningDoor> doors;
  for (const std::string& directory : run_directories()) {
    if (!run_directory_usable(directory, geteuid())) continue;
    DIR* listing = opendir(directory.c_str());
    if (!listing) continue;
    while (const dirent* entry = readdir(listing)) {
      if (node_of_socket_name(entry->d_name) == 0) continue;
      RunningDoor door;
      door.path = directory + "/" + entry->d_name;
      // The doors are asked one after another, so each that accepts but stays silent adds
      // kListingTimeoutMs to the call.
      if (is_socket(door.path) && ask_listing(door.path, &door.listing)) doors.push_back(door);
    }
    closedir(listing);
  }
  std::sort(doors.begin(), doors.end(),
            [](const RunningDoor& a, const RunningDoor& b) { return a.listing.node < b.listing.node; });
  return doors;
}

std::string find_node_socket(int node) {
  for (const std::string& directory : run_directories()) {
    const std::string path = node_socket_path(directory, node);
    if (run_directory_usable(directory, geteuid()) && is_socket(path)) return path;
  }
  return {};
}

int connect_to_door(const std::string& path, std::string* error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must leave room for its NUL, which the copy below includes: with Linux's 108-byte
  // sun_path, 107 characters fit.
  if (path.size() >= sizeof address.sun_path) {
    *error = "The socket path " + path + " is too long.";
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = std::string("No socket: ") + std::strerror(errno) + ".";
    return -1;
  }
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    *error = errno == ECONNREFUSED ? "No door answers on " + path + " (it has ended)."
                                   : "Cannot reach " + path + ": " + std::strerror(errno) + ".";
    close(fd);
    return -1;
  }
  PeerCredentials peer;
  // Checked before anything is sent or read; credentials that cannot be read count as another
  // user's.
  if (!read_peer_credentials(fd, &peer) || peer.uid != geteuid()) {
    *error = "The door on " + path + " belongs to another user; not attaching to it.";
    close(fd);
    return -1;
  }
  return fd;
}

bool read_frame_waiting(int fd, FrameReader& reader, int timeout_ms, ConsoleFrame* type, std::string* payload) {
  // Fixed once, so that neither interruptions nor a frame arriving in dribbles stretches the wait.
  const int64_t deadline = monotonic_ms() + timeout_ms;
  for (;;) {
    // Asked before the poll: an earlier read may have brought this frame along, and no further
    // bytes need come to make the socket readable.
    if (reader.next(type, payload)) return true;
    if (reader.broken()) return false;
    const int64_t left = deadline - monotonic_ms();
    if (left <= 0) return false;
    pollfd watched = {fd, POLLIN, 0};
    const int ready = poll(&watched, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    char buffer[8192];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    reader.feed(buffer, static_cast<size_t>(n));
  }
}

bool write_all_frames(int fd, const std::string& frames) {
  size_t done = 0;
  while (done < frames.size()) {
    // send() may take only a part, so done moves by what went. MSG_NOSIGNAL turns a vanished door
    // into a false return rather than a SIGPIPE, which find_running_doors() could meet before
    // attach_console() has that signal ignored.
    const ssize_t n = send(fd, frames.data() + done, frames.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace host
