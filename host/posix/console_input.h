// Console input: reads what the sysop typed and queues it as BIOS keys.
//
// The reader takes from curses only while the keyboard queue has room, so
// keys beyond the queue wait in the terminal rather than being lost. An Esc
// with another key right behind it is that key with Alt (terminals send
// Alt+key so; curses waits only briefly for the rest, which keeps a lone
// Esc prompt). Esc Esc is two Escs, since Alt-Esc is of no use and a busy
// door must not turn two presses into one. A key read but not queued
// (the queue filled up in between) goes back to curses.
#pragma once

#include <vector>

#include "host/keyboard.h"
#include "host/posix/console_curses.h"
#include "host/posix/console_keys.h"

namespace host {

class ConsoleInput {
 public:
  // Learns the codes curses gave the modified keys on the current screen,
  // and teaches it the Home and End sequences its terminal entry lacks.
  void start();
  // Queues keys while the keyboard has room. True when the terminal was
  // resized meanwhile (curses has the new size then, see console_size.h).
  bool read_into(Keyboard& keyboard, WINDOW* window);

 private:
  std::vector<RuntimeKey> runtime_keys_;
};

}  // namespace host
