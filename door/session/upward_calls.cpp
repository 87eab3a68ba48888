// The session module fills the record through which the lower modules call
// up (see door/base/upward.h).
#include "door/base/upward.h"

#include "door/kernel/kernel.h"
#include "door/session/log.h"
#include "door/session/session.h"
#include "door/term/emulator.h"

namespace kestrix {

const upward_calls upward = {
    kx_open_session,
    kx_close_session,
    run_kernel_step,
    in_kernel_step,
    log_line_anyway,
    draw_kept_output,
};

}  // namespace kestrix
