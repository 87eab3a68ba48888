// Placeholder until the POSIX files service lands.
#include "host/posix/posix_services.h"
namespace host {
Files* posix_files() { return nullptr; }
}
