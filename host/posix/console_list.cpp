// tarnwell --list: the doors whose consoles can be attached.
#include <time.h>

#include <cstdio>
#include <string>

#include "host/cp437.h"
#include "host/console_attach.h"
#include "host/posix/console_doors.h"

namespace host {
namespace {

// The caller's name as the door has it (code page 437), for this terminal.
std::string printable_name(const std::string& name) {
  std::string text;
  for (unsigned char byte : name) {
    // Control bytes and DEL could act as terminal commands, Esc (0x1B) for instance, so each one
    // prints as a question mark.
    if (byte < 0x20 || byte == 0x7F) {
      text += '?';
      continue;
    }
    char utf8[4];
    // The length comes from utf8_encode(), so the buffer needs no terminator.
    text.append(utf8, utf8_encode(cp437_to_unicode(byte), utf8));
  }
  return text;
}

std::string clock_time(int64_t seconds) {
  const time_t when = static_cast<time_t>(seconds);
  tm local{};
  // The question mark is what prints when localtime_r() cannot convert the time.
  char text[32] = "?";
  if (localtime_r(&when, &local)) strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

}  // namespace

int list_consoles() {
  const std::vector<RunningDoor> doors = find_running_doors();
  // Having no doors is an ordinary result: it returns 0 just as a filled list does, and the table
  // heading is left out.
  if (doors.empty()) {
    std::printf("No door with a console to attach to is running.\n");
    return 0;
  }
  std::printf("Node  Caller                          Time left  Since\n");
  for (const RunningDoor& door : doors) {
    const ConsoleListing& listing = door.listing;
    std::string caller = printable_name(listing.caller);
    std::printf("%4d  %-30s  %4d min   %s\n", listing.node, caller.c_str(), listing.minutes_left,
                clock_time(listing.since).c_str());
  }
  return 0;
}

}  // namespace host
