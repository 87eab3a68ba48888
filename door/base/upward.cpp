#include "door/base/upward.h"

void kx_poll() { kestrix::upward.kernel_step(); }
