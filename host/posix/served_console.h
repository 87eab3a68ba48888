// Served console: the console of a door without a terminal, on a socket.
//
// The terminal console hands its work here too (alone while it is
// headless): once the door offers a socket at session start, the page goes
// to an attached
// `tarnwell --attach` (no more often than the terminal would be painted,
// and only when the last page has left), keys come back into the keyboard,
// beeps go along, and a program the sysop starts runs on the attacher's
// terminal: the wait for it is the door's own idle wait, serving the socket
// and calling the request's keep_waiting (the door's watch over its caller)
// at every wake, so an attacher that never runs the program, or never says
// it ended, holds up nothing but the application's call. The socket's descriptors are handed to the idle wait so that an
// attaching console or its keys wake a sleeping door. stop() tells the
// attacher the door has ended and removes the socket.
#pragma once

#include <poll.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/console.h"
#include "host/keyboard.h"
#include "host/posix/console_server.h"

namespace host {

class ServedConsole {
 public:
  // Starts serving as the offer says; notes on standard error why not when
  // it cannot. False when nothing is served.
  bool offer(const ConsoleSocketOffer& offer);
  void describe(const ConsoleSession& session);
  bool serving() const { return server_.serving(); }
  // A console is attached and sees the page.
  bool attached() const { return server_.attached(); }
  // An attached console has not taken the last page yet (it reads slowly,
  // or not at all): new pages wait as the dirty flag.
  bool backed_up() const { return server_.attached() && !server_.ready_for_page(); }

  void touched();
  void refresh();
  void poll_keys(Keyboard& keyboard);
  void beep() { server_.send_beep(); }
  bool runs_sysop_programs() const { return server_.attached(); }
  bool run_for_sysop(const SpawnRequest& request, int* exit_code, int* dos_error);
  void stop();

 private:
  void send_page_if_due(bool now);
  void update_wait_sources();

  ConsoleServer server_;
  ConsoleSession session_;
  bool dirty_ = false;
  int64_t last_page_ms_ = 0;
  int64_t last_poll_ms_ = INT64_MIN / 2;
  std::vector<pollfd> registered_;
};

}  // namespace host
