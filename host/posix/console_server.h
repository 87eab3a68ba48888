// Console server: the door's console on a Unix-domain socket.
//
// Principles of operation. A door without a terminal listens on a socket
// in its run directory (console_run_dir.h). Every descriptor is
// non-blocking and every pass is driven by the door (service() from the
// keyboard poll, pages from the repaint), so a slow, stopped or vanished
// attacher can never hold the caller up:
//   - a connection from another user (SO_PEERCRED) is closed at once;
//   - a new connection says hello within a few seconds or is closed; a
//     listing request gets the session's listing and is closed;
//   - one console is attached at a time; a second attach is refused with a
//     message that names the one attached;
//   - a page is sent only when everything sent before has left; until then
//     the console keeps the page dirty, and the attacher gets the newest
//     page once it reads again (the unsent paints are dropped, never
//     queued); a beep that finds output waiting is dropped too;
//   - keys are taken from the socket only while the keyboard has room;
//   - a connection that fails, closes or sends a frame that cannot be right
//     is dropped, and the door goes on.
// The socket is unlinked by close(), which the console runs on every way
// out; a socket left by a killed door (nobody answers on it) is replaced.
// A program for the sysop runs on the attacher's terminal: start_on_attacher()
// asks for it and attached_run() tells how it goes; whoever waits for it
// keeps serving meanwhile (served_console.h), so nothing here ever waits.
//
// Offers: ConsoleServer and read_peer_credentials().
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/console.h"
#include "host/keyboard.h"
#include "host/posix/console_wire.h"
#include "host/video.h"

namespace host {

struct PeerCredentials {
  uid_t uid = 0;
  pid_t pid = 0;
};

// SO_PEERCRED of a connected Unix-domain socket.
bool read_peer_credentials(int fd, PeerCredentials* peer);

class ConsoleServer {
 public:
  using PeerReader = bool (*)(int fd, PeerCredentials* peer);

  explicit ConsoleServer(PeerReader peer_reader = read_peer_credentials);
  ~ConsoleServer();
  ConsoleServer(const ConsoleServer&) = delete;
  ConsoleServer& operator=(const ConsoleServer&) = delete;

  // Listens on `path`, replacing a stale socket there. False with a
  // sentence in *error when the console cannot be served there.
  bool open(const std::string& path, std::string* error);
  // Tells an attached console `last_words`, closes everything and removes
  // the socket. A second call does nothing.
  void close(const std::string& last_words = {});
  bool serving() const { return listen_fd_ >= 0; }
  const std::string& path() const { return path_; }

  void describe(const ConsoleSession& session) { session_ = session; }

  // One pass: new connections, hellos, keys (into `keyboard` while it has
  // room) and output that waits.
  void service(Keyboard& keyboard);
  bool attached() const { return attached_ != nullptr; }
  // Keys of the attached console held back while the keyboard was full.
  bool holds_keys() const { return !keys_.empty(); }
  // True once after a console attached: it needs the page.
  bool take_new_attach();
  // Attached and nothing waiting to leave: a page may go now.
  bool ready_for_page() const;
  void send_page(const uint8_t* cells, const CursorState& cursor);
  void send_beep();

  // Asks the attached console to run `path` with `arguments` on its
  // terminal. False, with nothing asked, when no console is attached.
  bool start_on_attacher(const std::string& path, const std::vector<std::string>& arguments);
  enum class AttachedRun : uint8_t { kNone, kRunning, kDone, kGone };
  // How the program asked for last goes: running, done (with the outcome
  // the attacher gave), or gone with the console that ran it.
  AttachedRun attached_run(ShellOutcome* outcome) const;

  // What the idle wait should watch: the listening socket, every
  // connection, and room for output where output waits.
  std::vector<pollfd> wait_sources() const;

 private:
  struct Connection {
    int fd = -1;
    PeerCredentials peer;
    int64_t opened_ms = 0;
    FrameReader reader;
    std::string output;
    bool closing = false;  // drop once the output has left (or could not)
  };

  void accept_new();
  void read_from(Connection& connection, Keyboard* keyboard);
  void on_frame(Connection& connection, ConsoleFrame type, const std::string& payload, Keyboard* keyboard);
  void answer_hello(Connection& connection, const std::string& payload);
  void flush(Connection& connection);
  void deliver_keys(Keyboard& keyboard);
  void drop_finished();
  void drop(Connection& connection);

  PeerReader peer_reader_;
  std::string path_;
  int listen_fd_ = -1;
  std::vector<std::unique_ptr<Connection>> connections_;
  Connection* attached_ = nullptr;
  bool new_attach_ = false;
  std::deque<uint16_t> keys_;
  AttachedRun run_ = AttachedRun::kNone;
  ShellOutcome shell_outcome_;
  ConsoleSession session_;
};

}  // namespace host
