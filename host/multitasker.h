// Multitasker: the DOS version and the installation checks and time-slice
// calls of the multitaskers a door may run under.
//
// Each method is one interrupt call, answering with the register the door
// looks at, so that the detection and release logic lives in the door and
// tests can present DESQview, Windows or OS/2 through a fake. On POSIX the
// host answers as a plain DOS 6.22 without a multitasker, and every release
// call is the idle wait: the processor goes to the other programs until
// something happens or a short time passes.
#pragma once

#include <cstdint>

namespace host {

class Multitasker {
 public:
  virtual ~Multitasker() = default;
  // INT 21h AH=30h: AL = major version, AH = minor.
  virtual uint16_t dos_version() = 0;
  // INT 21h AX=2B01h CX=4445h DX=5351h: AL (FFh when DESQview is absent).
  virtual uint8_t desqview_check() = 0;
  // INT 21h AX=2B02h CX=4445h DX=5351h: BX and DX. DESQview answers BX=1950h
  // with its window's video buffer segment in DX.
  virtual void desqview_video_buffer(uint16_t* bx, uint16_t* dx) = 0;
  // INT 2Fh AX=1600h: AL (00h or 80h when Windows enhanced mode is absent).
  virtual uint8_t windows_check() = 0;
  // INT 15h AX=1000h, INT 2Fh AX=1680h, INT 28h.
  virtual void desqview_release() = 0;
  virtual void windows_release() = 0;
  virtual void dos_idle() = 0;
};

}  // namespace host
