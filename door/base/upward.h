// The one way up the layers.
//
// The library's modules are ordered session, kernel, term, com, scrn, plat,
// util, base, and a module includes only those after it. Some calls must
// still go the other way: every library operation starts the session when
// none is running, output, input and waits run the kernel step (which
// alone decides what is due: nothing below asks it whether it is busy),
// the kernel ends the session when carrier, time or the sysop say so, a
// start-up error or an ending goes into the log, and whoever reads or
// draws on the local screen (the screen's one catch-up) first has the
// terminal emulator draw what it kept. They go through this record, which the
// session module fills with constants (so it is ready before any code
// runs); nothing below reaches the higher modules any other way.
#pragma once

#include <cstdint>

#include "door/base/library_state.h"
#include "kestrix/linkage.h"

namespace kestrix {

struct upward_calls {
  void (*start_session)();                                  // kx_open_session
  void (*end_session)(uint8_t errorlevel, uint8_t hang_up);  // kx_close_session
  void (*kernel_step)();                                    // the kernel's step
  bool (*kernel_step_running)();                            // a kernel step is under way
  void (*log_line_anyway)(const char* line);  // into the log, open or not (log.h)
  void (*draw_kept_output)();  // the emulator's kept output onto the screen
};
extern const upward_calls upward;

// The local screen runs behind: while nobody saw it, the terminal emulator
// kept output instead of drawing it (door/term/emulator.h). Set and
// cleared by the emulator only; the screen's catch-up (catch_up_screen(),
// door/scrn/scrn.h) reads it.
extern bool screen_behind;

// Starts the session when none has been started; every operation calls it
// first, so any of them may be a door's first call.
inline void ensure_session() {
  if (!session_started) upward.start_session();
}

// True while a kernel step runs; kx_poll then returns at once.
inline bool kernel_step_running() { return upward.kernel_step_running(); }

// Ends the session from below (the kernel's endings, a sysop code on the
// local screen); does not return unless return_on_close is set.
inline void end_session(uint8_t errorlevel, uint8_t hang_up) { upward.end_session(errorlevel, hang_up); }

}  // namespace kestrix

// One step of the door's supervisor: every output, input and wait runs it.
// Public (kestrix/kernel.h), and declared again here because every module
// calls it and the kernel's header sits above most of them.
KX_BEGIN_DECLS
void kx_poll(void);
KX_END_DECLS
