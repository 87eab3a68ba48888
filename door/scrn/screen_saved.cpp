// The screen state saved around drawing that must not disturb the door's
// screen (see scrn.h).
#include "door/scrn/scrn.h"

namespace kestrix {

phys_text_info saved_screen_state = kWholeScreenState;

}  // namespace kestrix

using kestrix::saved_screen_state;

void kx_save_screen_state() { phys_get_info(&saved_screen_state); }

void kx_restore_screen_state() {
  phys_set_window(saved_screen_state.winleft, saved_screen_state.wintop, saved_screen_state.winright,
                  saved_screen_state.winbottom);
  phys_set_attribute(saved_screen_state.attribute);
  phys_move_cursor(saved_screen_state.column, saved_screen_state.row);
}
