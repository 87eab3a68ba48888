#include "host/posix/served_console.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "host/clock.h"
#include "host/host.h"
#include "host/idle.h"
#include "host/keyboard.h"
#include "host/notes.h"
#include "host/posix/console_run_dir.h"
#include "host/posix/monotonic_clock.h"
#include "host/process.h"
#include "host/video.h"

namespace host {
namespace {

// How far the attached screen may lag behind: a sysop watching needs no
// more than this, and every page sent wakes the attacher, whose turn on a
// busy machine the caller's output may have to wait for.
constexpr int64_t kPageIntervalMs = 20;
// How often the socket is looked at for keys and attachers: at every tick
// of the coarse clock, a few milliseconds, since a busy door asks at every
// kernel step and even a look at the clock then costs the caller.
constexpr int64_t kPollIntervalMs = 1;

constexpr char kSocketOff[] = "off";

bool same_sources(const std::vector<pollfd>& a, const std::vector<pollfd>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].fd != b[i].fd || a[i].events != b[i].events) return false;
  }
  return true;
}

// The node's socket in the first run directory that can be made ours.
bool default_socket_path(int node, std::string* path, std::string* error) {
  const auto directories =
      console_run_directories(process().get_env("XDG_RUNTIME_DIR"), process().get_env("TMPDIR"), geteuid());
  for (const std::string& directory : directories) {
    if (prepare_run_directory(directory, geteuid(), error)) {
      *path = node_socket_path(directory, node);
      return true;
    }
  }
  return false;
}

}  // namespace

bool ServedConsole::offer(const ConsoleSocketOffer& offer) {
  session_ = offer.session;
  if (server_.serving()) return true;
  // KESTRIX_CONSOLE=none asks for no console at all, on a socket neither.
  const char* setting = process().get_env("KESTRIX_CONSOLE");
  if (strcasecmp(offer.socket.c_str(), kSocketOff) == 0 || (setting && std::strcmp(setting, "none") == 0)) return false;
  std::string path = offer.socket;
  std::string error;
  const bool ready = !path.empty() || default_socket_path(session_.node, &path, &error);
  if (!ready || !server_.open(path, &error)) {
    problem("the console is not served on a socket: " + error);
    return false;
  }
  server_.describe(session_);
  update_wait_sources();
  return true;
}

void ServedConsole::describe(const ConsoleSession& session) {
  session_ = session;
  server_.describe(session);
}

void ServedConsole::touched() {
  if (!server_.attached()) return;
  dirty_ = true;
  send_page_if_due(false);
}

void ServedConsole::refresh() {
  if (dirty_) send_page_if_due(false);
  // A page that is not due yet must not wait for the next key: the wait
  // that follows ends when it falls due.
  if (dirty_ && server_.ready_for_page()) idle().due_at(clock().now_ms() + kPageIntervalMs);
  // Keys held back wake nothing (their socket is not watched meanwhile):
  // the door looks again once it may have read its keyboard.
  if (server_.holds_keys()) idle().due_at(clock().now_ms() + kPollIntervalMs);
  update_wait_sources();
}

void ServedConsole::poll_keys(Keyboard& keyboard) {
  if (!server_.serving()) return;
  const int64_t now_ms = monotonic_coarse_ms();
  if (now_ms - last_poll_ms_ < kPollIntervalMs) return;
  last_poll_ms_ = now_ms;
  server_.service(keyboard);
  // A console that has just attached gets the page at once.
  if (server_.take_new_attach()) {
    dirty_ = true;
    send_page_if_due(true);
  } else if (dirty_) {
    send_page_if_due(false);
  }
  update_wait_sources();
}

bool ServedConsole::run_for_sysop(const SpawnRequest& request, int* exit_code, int* dos_error) {
  if (!server_.start_on_attacher(request.path, request.arguments)) return false;
  // The program's exit code is not known when the console goes first.
  *exit_code = 255;
  *dos_error = 0;
  update_wait_sources();
  for (;;) {
    poll_keys(keyboard());
    ShellOutcome outcome;
    const ConsoleServer::AttachedRun run = server_.attached_run(&outcome);
    if (run == ConsoleServer::AttachedRun::kDone) {
      *exit_code = outcome.exit_code;
      *dos_error = outcome.dos_error;
    }
    if (run != ConsoleServer::AttachedRun::kRunning) break;
    if (request.keep_waiting && !request.keep_waiting()) break;
    idle().wait(kUntilDue);
  }
  dirty_ = true;
  return true;
}

void ServedConsole::stop() {
  if (!server_.serving()) return;
  for (const pollfd& source : registered_) idle().remove_source(source.fd);
  registered_.clear();
  server_.close("The door on node " + std::to_string(session_.node) + " has ended.");
}

// A page leaves only when the last one has; until then the newest page
// waits here as a dirty flag, so an attacher that stops reading costs the
// door one look at its socket, never a queue of paints.
void ServedConsole::send_page_if_due(bool now) {
  if (!server_.ready_for_page()) return;
  const int64_t now_ms = monotonic_coarse_ms();
  if (!now && now_ms - last_page_ms_ < kPageIntervalMs) return;
  Video& shown = video();
  server_.send_page(shown.shown_page(), shown.shown_cursor());
  dirty_ = false;
  last_page_ms_ = now_ms;
}

void ServedConsole::update_wait_sources() {
  std::vector<pollfd> wanted = server_.wait_sources();
  if (same_sources(wanted, registered_)) return;
  for (const pollfd& source : registered_) idle().remove_source(source.fd);
  for (const pollfd& source : wanted) idle().add_source(source.fd, source.events);
  registered_ = std::move(wanted);
}

}  // namespace host
