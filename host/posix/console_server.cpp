/*
 * Serves a door's console over a Unix stream socket to at most one attached client, and answers
 * listing requests from others. service() is the pump: it passes held keys to the keyboard,
 * accepts connections, feeds what they send to on_frame() and flushes what they are owed. Outgoing
 * frames queue in each connection's output, so a slow client does not block the door. A finished
 * connection is only marked, with fd -1; drop_finished() erases it once no loop or reference still
 * uses it. attached_ points at a heap-allocated element of connections_, so it stays valid when
 * the vector grows.
 */
#include "host/posix/console_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/host.h"
#include "host/posix/monotonic_clock.h"
#include "host/process.h"

namespace host {
namespace {

// A connection that has not said what it wants by then is closed.
constexpr int64_t kHelloTimeoutMs = 5000;
// Connections at once, attached one included; more are closed unheard.
constexpr size_t kMostConnections = 8;
// Keys held back while the keyboard is full, at most.
constexpr size_t kMostHeldKeys = 256;
// A beep that finds more than this waiting is dropped.
constexpr size_t kBeepRoom = 4096;
// One read from a connection, and how many a pass makes at most.
constexpr size_t kReadChunk = 16384;
// With 16384-byte reads, one connection gets at most 65536 bytes read per service() call; the rest
// waits in its socket, so a busy client cannot starve the others.
constexpr int kReadsPerPass = 4;

// Refuses a path that does not fit with its terminating NUL instead of cutting it, which would
// name another file. With Linux's 108-byte sun_path the longest path is 107 bytes.
bool fill_address(const std::string& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  if (path.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
  return true;
}

// True when something answers on the socket at `path`.
bool socket_answers(const std::string& path) {
  sockaddr_un address{};
  if (!fill_address(path, &address)) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Connecting to a socket file whose listener has died is refused, which tells a leftover file
  // from a live door.
  const bool answered = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return answered;
}

// bind() creates the file with the umask applied, so 077 keeps other users out from the first
// moment, before open() gets to chmod(). The umask is process-wide and is put back at once;
// umask() leaves errno alone, so the caller can still read bind()'s error.
bool bind_private(int fd, const sockaddr_un& address) {
  const mode_t saved = umask(077);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  umask(saved);
  return bound;
}

}  // namespace

// The kernel recorded these credentials when the peer connected; they are not something the peer
// claims.
bool read_peer_credentials(int fd, PeerCredentials* peer) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials) return false;
  peer->uid = credentials.uid;
  peer->pid = credentials.pid;
  return true;
}

ConsoleServer::ConsoleServer(PeerReader peer_reader) : peer_reader_(peer_reader) {}

ConsoleServer::~ConsoleServer() { close(); }

bool ConsoleServer::open(const std::string& path, std::string* error) {
  close();
  sockaddr_un address{};
  if (!fill_address(path, &address)) {
    *error = "the socket path " + path + " is too long";
    return false;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = std::string("no socket: ") + std::strerror(errno);
    return false;
  }
  bool bound = bind_private(fd, address);
  if (!bound && errno == EADDRINUSE) {
    struct stat status {};
    // lstat() does not follow a symbolic link, so a link counts as something in the way and only a
    // real socket is ever unlinked.
    if (lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode)) {
      if (socket_answers(path)) {
        *error = "another door serves a console on " + path;
      } else if (unlink(path.c_str()) == 0) {
        bound = bind_private(fd, address);  // a killed door's socket
      }
    } else {
      *error = path + " is in the way and is not a socket";
    }
    // Relies on *error being empty on entry: text still missing here means that unlink() or the
    // second bind() failed, and errno says why.
    if (!bound && error->empty()) *error = "cannot replace " + path + ": " + std::strerror(errno);
  } else if (!bound) {
    *error = "cannot make " + path + ": " + std::strerror(errno);
  }
  if (!bound || chmod(path.c_str(), 0600) != 0 || listen(fd, static_cast<int>(kMostConnections)) != 0) {
    // The message is built before unlink() can change errno. The file is removed only if this call
    // bound it, so another door's socket stays.
    if (bound) {
      *error = "cannot listen on " + path + ": " + std::strerror(errno);
      unlink(path.c_str());
    }
    ::close(fd);
    return false;
  }
  listen_fd_ = fd;
  path_ = path;
  return true;
}

// The last words get a single non-blocking flush; whatever the socket does not take then is lost.
void ConsoleServer::close(const std::string& last_words) {
  if (attached_ && !last_words.empty()) {
    append_frame(&attached_->output, ConsoleFrame::kEnded, last_words);
    flush(*attached_);
  }
  for (auto& connection : connections_) {
    if (connection->fd >= 0) ::close(connection->fd);
  }
  connections_.clear();
  attached_ = nullptr;
  keys_.clear();
  // Ends the wait for a program still running on the attacher; an outcome already received (kDone)
  // stays readable.
  if (run_ == AttachedRun::kRunning) run_ = AttachedRun::kGone;
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    unlink(path_.c_str());
  }
  listen_fd_ = -1;
}

void ConsoleServer::service(Keyboard& keyboard) {
  if (!serving()) return;
  // Held keys go first: if that empties keys_, the attached connection can be read in this same
  // pass.
  deliver_keys(keyboard);
  accept_new();
  const int64_t now = monotonic_ms();
  for (auto& connection : connections_) {
    // Keys wait in the socket while the keyboard cannot take them.
    if (connection.get() != attached_ || keys_.empty()) read_from(*connection, &keyboard);
    if (connection->fd >= 0) flush(*connection);
    // The attached connection is exempt; one still draining its refusal or listing falls under the
    // same limit.
    if (connection->fd >= 0 && connection.get() != attached_ && now - connection->opened_ms > kHelloTimeoutMs)
      drop(*connection);
  }
  drop_finished();
}

bool ConsoleServer::take_new_attach() {
  const bool was = new_attach_;
  new_attach_ = false;
  return was;
}

// A new page is due only when the last one has left entirely, so a slow client skips pages instead
// of piling them up. send_page() does not check this itself.
bool ConsoleServer::ready_for_page() const { return attached_ && attached_->output.empty(); }

void ConsoleServer::send_page(const uint8_t* cells, const CursorState& cursor) {
  if (!attached_) return;
  append_frame(&attached_->output, ConsoleFrame::kPage, encode_page(cells, cursor));
  flush(*attached_);
  drop_finished();
}

void ConsoleServer::send_beep() {
  if (!attached_ || attached_->output.size() > kBeepRoom) return;
  append_frame(&attached_->output, ConsoleFrame::kBeep);
  flush(*attached_);
  drop_finished();
}

bool ConsoleServer::start_on_attacher(const std::string& path, const std::vector<std::string>& arguments) {
  if (!attached_) return false;
  append_frame(&attached_->output, ConsoleFrame::kRunShell, encode_command(path, arguments));
  // Set before flush(): if the send fails, drop() turns kRunning into kGone and the caller's wait
  // ends.
  run_ = AttachedRun::kRunning;
  flush(*attached_);
  drop_finished();
  return true;
}

ConsoleServer::AttachedRun ConsoleServer::attached_run(ShellOutcome* outcome) const {
  if (run_ == AttachedRun::kDone) *outcome = shell_outcome_;
  return run_;
}

std::vector<pollfd> ConsoleServer::wait_sources() const {
  std::vector<pollfd> sources;
  if (!serving()) return sources;
  sources.push_back({listen_fd_, POLLIN, 0});
  for (const auto& connection : connections_) {
    if (connection->fd < 0) continue;
    // The attached console's keys wait in its socket while the keyboard
    // is full; waking for them then would only spin.
    const bool keys_held = connection.get() == attached_ && !keys_.empty();
    // POLLOUT is asked for only with output pending, since an idle socket is nearly always
    // writable and poll() would return at once. A connection with no events is left out, because
    // poll() reports a hang-up even unasked.
    const short events = static_cast<short>((keys_held ? 0 : POLLIN) | (connection->output.empty() ? 0 : POLLOUT));
    if (events) sources.push_back({connection->fd, events, 0});
  }
  return sources;
}

void ConsoleServer::accept_new() {
  for (;;) {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    PeerCredentials peer;
    // Only the door's own user may see the caller's screen or press the
    // sysop's keys; anyone else is closed unheard.
    if (!peer_reader_(fd, &peer) || peer.uid != geteuid() || connections_.size() >= kMostConnections) {
      ::close(fd);
      continue;
    }
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    connection->peer = peer;
    connection->opened_ms = monotonic_ms();
    connections_.push_back(std::move(connection));
  }
}

void ConsoleServer::read_from(Connection& connection, Keyboard* keyboard) {
  char buffer[kReadChunk];
  for (int pass = 0; pass < kReadsPerPass && connection.fd >= 0 && !connection.closing; ++pass) {
    const ssize_t n = recv(connection.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      drop(connection);
      return;
    }
    if (n < 0) return;
    connection.reader.feed(buffer, static_cast<size_t>(n));
    ConsoleFrame type{};
    std::string payload;
    while (connection.fd >= 0 && connection.reader.next(&type, &payload)) on_frame(connection, type, payload, keyboard);
    if (connection.reader.broken()) drop(connection);
  }
}

// A frame that does not fit the connection's state, such as keys from an unattached client or a
// second hello, drops the connection.
void ConsoleServer::on_frame(Connection& connection, ConsoleFrame type, const std::string& payload,
                             Keyboard* keyboard) {
  const bool is_attached = &connection == attached_;
  if (type == ConsoleFrame::kHello && !is_attached && !connection.closing) {
    answer_hello(connection, payload);
  } else if (type == ConsoleFrame::kKeys && is_attached) {
    for (uint16_t key : decode_keys(payload)) {
      // Keys beyond the limit are discarded, newest first to go.
      if (keys_.size() < kMostHeldKeys) keys_.push_back(key);
    }
    if (keyboard) deliver_keys(*keyboard);
  } else if (type == ConsoleFrame::kShellDone && is_attached) {
    // An outcome that cannot be read is a program whose exit code is
    // unknown; one that comes after the door stopped waiting changes nothing.
    if (run_ != AttachedRun::kRunning) return;
    shell_outcome_ = decode_shell_outcome(payload).value_or(ShellOutcome{0, 255});
    run_ = AttachedRun::kDone;
  } else {
    drop(connection);
  }
}

void ConsoleServer::answer_hello(Connection& connection, const std::string& payload) {
  const auto hello = decode_hello(payload);
  // Assumes one reply and then the end; flush() closes the connection once the reply is out. Only
  // a successful attach clears the flag.
  connection.closing = true;
  if (!hello || hello->version != kConsoleWireVersion) {
    append_frame(&connection.output, ConsoleFrame::kRefused,
                 "This door and this tarnwell speak different console versions.");
  } else if (hello->purpose == ConsolePurpose::kList) {
    append_frame(&connection.output, ConsoleFrame::kListing, encode_listing(session_));
  } else if (attached_) {
    const std::string why = "Node " + std::to_string(session_.node) + " already has a console attached (process " +
                            std::to_string(attached_->peer.pid) + "); only one at a time.";
    append_frame(&connection.output, ConsoleFrame::kRefused, why);
  } else {
    connection.closing = false;
    attached_ = &connection;
    new_attach_ = true;
  }
}

// Sends what the socket takes and keeps the rest in order: if 3000 of 5000 bytes go, the other
// 2000 wait for a later call. MSG_NOSIGNAL turns a vanished peer into an error instead of SIGPIPE.
// May drop the connection, so callers recheck fd or attached_.
void ConsoleServer::flush(Connection& connection) {
  while (connection.fd >= 0 && !connection.output.empty()) {
    const ssize_t n = send(connection.fd, connection.output.data(), connection.output.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      connection.output.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    drop(connection);
    return;
  }
  if (connection.fd >= 0 && connection.closing) drop(connection);
}

// A key leaves the queue only after push() accepts it, so a refused key stays at the front and
// order is kept.
void ConsoleServer::deliver_keys(Keyboard& keyboard) {
  while (!keys_.empty() && keyboard.push(keys_.front())) keys_.pop_front();
}

// Harmless to repeat. Held keys go with their sender, so they never mix with those of the next
// client to attach.
void ConsoleServer::drop(Connection& connection) {
  if (connection.fd >= 0) ::close(connection.fd);
  connection.fd = -1;
  if (&connection == attached_) {
    attached_ = nullptr;
    keys_.clear();
    if (run_ == AttachedRun::kRunning) run_ = AttachedRun::kGone;
  }
}

// Destroys connections, so it must not run inside a loop over connections_ or while a reference to
// a dropped one is in use.
void ConsoleServer::drop_finished() {
  connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                    [](const std::unique_ptr<Connection>& c) { return c->fd < 0; }),
                     connections_.end());
}

}  // namespace host
