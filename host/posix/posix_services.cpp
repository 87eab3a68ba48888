#include "host/posix/posix_services.h"

#include "host/host.h"
#include "host/keyboard.h"
#include "host/video.h"

namespace host {

Services posix_services() {
  static PosixClock clock;
  static BiosKeyboard keyboard;
  static PcVideo video;
  static PosixMultitasker multitasker;
  static PosixProcess process;
  static PosixIdle idle;
  Services services;
  services.files = posix_files();
  services.clock = &clock;
  services.keyboard = &keyboard;
  services.video = &video;
  services.console = posix_console();
  services.multitasker = &multitasker;
  services.process = &process;
  services.idle = &idle;
  services.serial_ports = posix_serial_ports();
  services.fossil = posix_fossil();
  services.bus = posix_bus();
  return services;
}

}  // namespace host
