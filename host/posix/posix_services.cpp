#include "host/posix/posix_services.h"

#include "host/fossil_service.h"
#include "host/host.h"
#include "host/keyboard.h"
#include "host/pc_bus.h"
#include "host/video.h"

namespace host {

Services posix_services() {
  static PosixClock clock;
  static BiosKeyboard keyboard;
  static PcVideo video;
  static PosixMultitasker multitasker;
  static PosixProcess process;
  static PosixIdle idle;
  // The FOSSIL service and the bus are the same on every host. Never
  // destroyed: exit functions that close the port run after static
  // destructors may have started.
  static FossilService* const fossil = new FossilService;
  static PcBus* const bus = new PcBus;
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
  services.fossil = fossil;
  services.bus = bus;
  return services;
}

}  // namespace host
