/*
 * Defines the screen-behind flag and passes kx_poll on through the upward record.
 */
#include "door/base/upward.h"

namespace kestrix {
bool screen_behind = false;
}  // namespace kestrix

void kx_poll() { kestrix::upward.kernel_step(); }
