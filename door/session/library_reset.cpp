/*
 * Zeroes the control block, then puts state held outside it back to starting values, by plain
 * assignment or through a module's own reset call.
 */
#include "door/session/library_reset.h"

#include <cstring>

#include "door/base/base.h"
#include "door/base/library_state.h"
#include "door/kernel/kernel_internal.h"
#include "door/kernel/status.h"
#include "door/plat/plat.h"
#include "door/scrn/scrn.h"
#include "door/session/config_internal.h"
#include "door/term/colour.h"
#include "door/term/emulator.h"
#include "door/term/input_buffer.h"
#include "kestrix/control.h"

namespace kestrix {

void reset_library() {
  // Zero reads as unset at the next start: a baud or port number left here would pass for an
  // application's preset and become the locked rate or port override.
  std::memset(&kx_control, 0, sizeof kx_control);
  reset_library_state();
  kernel::kernel_state = {};
  status_page_now = kNoStatusPage;
  input_buffer_flush();
  colour_parse_stop = 0;
  saved_screen_state = kWholeScreenState;
  multitasker_kind = kMultitaskerNone;
  reset_config_state();
  discard_kept_output();
  emulator_reset();
}

}  // namespace kestrix
