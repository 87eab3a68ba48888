// Console: the sysop's terminal.
//
// The console shows the video service's page on a real terminal (ncurses):
// the 256 code page 437 glyphs as Unicode, 16 colours, bright and blink from
// the attribute byte, the hardware cursor and its shape. It decodes the
// terminal's keys into BIOS key codes and pushes them into the keyboard.
// It repaints lazily: touched() marks the page dirty and repaints only when
// the last repaint is a few milliseconds old, and refresh() repaints what is
// pending (the idle wait calls it before sleeping), so a megabyte of output
// costs a handful of repaints.
//
// The console starts itself on first use. It is headless (the page stays in
// memory, no keys arrive) when there is no terminal, when the terminal
// carries the caller's line (the same device as the line's descriptors),
// when KESTRIX_CONSOLE is "none", or after set_headless(). The terminal is restored on every way out:
// stop(), process exit, and the termination signals (see process.h).
//
// A headless console can still reach the sysop: offer_socket() serves it
// on a Unix-domain socket that `tarnwell --attach` fills with a terminal of
// its own (console_server.h); the door never waits for it. A door with a
// remote caller serves it even while it draws on a terminal, which may be
// a BBS's pty that nobody watches.
//
// screen_seen() tells the door whether a terminal shows the page as it is
// drawn. While none does, the door may keep what it would draw and draw it
// only when the page is read (Video::set_catch_up); a console that starts
// showing the page reads it first, so it never shows a page that runs
// behind. An attached console is such a reader: kept output still tells it
// the page changed (video_touched), and each page it sends reads the page
// through the catch-up, so one that stops reading costs no drawing.
#pragma once

#include <cstdint>
#include <string>

namespace host {

class Keyboard;
struct SpawnRequest;

// What a door tells about its session, for `tarnwell --list`.
struct ConsoleSession {
  int node = 0;
  int minutes_left = 0;
  int64_t since = 0;  // calendar seconds of the session's start
  std::string caller;
};

// Where a headless console is served: `socket` is empty for the node's
// socket in the run directory, "off" for none, else the socket's path.
// `remote`: a BBS started the door for a caller, so the console is served
// whether or not a terminal shows it too (it may be a BBS's pty that
// nobody watches).
struct ConsoleSocketOffer {
  std::string socket;
  ConsoleSession session;
  bool remote = false;
};

class Console {
 public:
  virtual ~Console() = default;
  // The page changed; repaint soon.
  virtual void video_touched() = 0;
  // Repaint now if anything changed since the last repaint.
  virtual void refresh() = 0;
  // Decode what the sysop typed into keys, as long as the keyboard has room.
  virtual void poll_keys(Keyboard& keyboard) = 0;
  // BEL: a beep on the terminal.
  virtual void beep() = 0;
  // Hand the terminal to a child program and take it back (repainted).
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // Restore the terminal for good. The last page stays visible on it, so the
  // sysop sees how the door ended above the shell's prompt. A second call
  // does nothing.
  virtual void stop() = 0;
  // Never touch a terminal (for example when it is the caller's line).
  virtual void set_headless() = 0;
  virtual bool headless() = 0;
  // A terminal shows the page as it is drawn (an attached console reads it
  // when it sends a page, see above).
  virtual bool screen_seen() = 0;
  // A descriptor that becomes readable when the sysop types, for the idle
  // wait; -1 when there is none.
  virtual int input_fd() = 0;
  // The terminal descriptor a child program should get as its standard
  // input and output when it runs on the console; -1 when headless.
  virtual int terminal_fd() = 0;

  // Serve the console on a socket when it has no terminal or the session is
  // remote (once, at session start); a local console with a terminal
  // ignores it.
  virtual void offer_socket(const ConsoleSocketOffer&) {}
  // The session's changing items, for the listing.
  virtual void describe_session(const ConsoleSession&) {}
  // Whether a program for the sysop would run on a terminal that is not the
  // door's own (an attached console's): the door then keeps its port open
  // and watches the caller while the program runs.
  virtual bool runs_sysop_programs_elsewhere() { return false; }
  // Runs a program for the sysop on a terminal that is not the door's own
  // (an attached console's) and waits for it, calling the request's
  // keep_waiting at every wake (and stopping when it says so): true with
  // the outcome as Process::spawn gives it; false when there is no such
  // terminal.
  virtual bool run_for_sysop(const SpawnRequest&, int* /*exit_code*/, int* /*dos_error*/) { return false; }
};

// A console with no terminal: the page lives only in memory.
class HeadlessConsole : public Console {
 public:
  void video_touched() override {}
  void refresh() override {}
  void poll_keys(Keyboard&) override {}
  void beep() override {}
  void suspend() override {}
  void resume() override {}
  void stop() override {}
  void set_headless() override {}
  bool headless() override { return true; }
  bool screen_seen() override { return false; }
  int input_fd() override { return -1; }
  int terminal_fd() override { return -1; }
};

}  // namespace host
