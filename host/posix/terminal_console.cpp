// Placeholder until the terminal console lands.
#include "host/posix/posix_services.h"
namespace host {
Console* posix_console() {
  static HeadlessConsole console;
  return &console;
}
}
