#include "host/host.h"
#include "host/posix/posix_services.h"

namespace host {

void PosixMultitasker::desqview_video_buffer(uint16_t* bx, uint16_t* dx) {
  // Not DESQview: the registers come back as they went in.
  *bx = 0;
  *dx = 0x5351;
}

// A real scheduler needs no hint; the door's waiting is the idle wait.
void PosixMultitasker::desqview_release() { idle().wait(kUntilDue); }
void PosixMultitasker::windows_release() { idle().wait(kUntilDue); }
void PosixMultitasker::dos_idle() { idle().wait(kUntilDue); }

}  // namespace host
