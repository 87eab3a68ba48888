// The COM port map: which line stands for a COM port when the environment
// does not say.
#include <cstdio>

#include "host/host.h"
#include "host/line.h"
#include "host/process.h"

namespace host {

std::string line_for_com_port(int port) {
  char variable[32];
  std::snprintf(variable, sizeof variable, "KESTRIX_COM%d", port + 1);
  if (const char* mapped = process().get_env(variable); mapped && *mapped) return mapped;
  char device[32];
  std::snprintf(device, sizeof device, "/dev/ttyS%d", port);
  return device;
}

}  // namespace host
