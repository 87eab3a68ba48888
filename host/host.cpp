/*
 * Keeps one process-wide set of service pointers and hands out references through the accessors.
 * install() swaps chosen entries and returns the former set, which can be installed again to undo
 * the swap. The pointers are not owned here, so a replacement must outlive its use.
 */
#include "host/host.h"

#include "host/bus.h"
#include "host/clock.h"
#include "host/console.h"
#include "host/files.h"
#include "host/fossil.h"
#include "host/idle.h"
#include "host/keyboard.h"
#include "host/multitasker.h"
#include "host/process.h"
#include "host/serial_ports.h"
#include "host/video.h"

namespace host {
namespace {

Services& installed() {
  // Built on first use, so a caller running during static initialisation still finds the services
  // filled in.
  static Services current = posix_services();
  return current;
}

template <typename T>
void replace(T*& slot, T* with, T*& previous) {
  // The old pointer is saved even when `with` is null and the slot stays, so the saved set is
  // complete.
  previous = slot;
  if (with) slot = with;
}

}  // namespace

Files& files() { return *installed().files; }
Clock& clock() { return *installed().clock; }
Keyboard& keyboard() { return *installed().keyboard; }
Video& video() { return *installed().video; }
Console& console() { return *installed().console; }
Multitasker& multitasker() { return *installed().multitasker; }
Process& process() { return *installed().process; }
Idle& idle() { return *installed().idle; }
SerialPorts& serial_ports() { return *installed().serial_ports; }
Fossil& fossil() { return *installed().fossil; }
Bus& bus() { return *installed().bus; }

// Nested installs must be undone in reverse order, since each returned set holds whatever was
// current at that moment.
Services install(const Services& replacement) {
  Services& slots = installed();
  Services before;
  replace(slots.files, replacement.files, before.files);
  replace(slots.clock, replacement.clock, before.clock);
  replace(slots.keyboard, replacement.keyboard, before.keyboard);
  replace(slots.video, replacement.video, before.video);
  replace(slots.console, replacement.console, before.console);
  replace(slots.multitasker, replacement.multitasker, before.multitasker);
  replace(slots.process, replacement.process, before.process);
  replace(slots.idle, replacement.idle, before.idle);
  replace(slots.serial_ports, replacement.serial_ports, before.serial_ports);
  replace(slots.fossil, replacement.fossil, before.fossil);
  replace(slots.bus, replacement.bus, before.bus);
  return before;
}

}  // namespace host
