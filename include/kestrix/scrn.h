// Kestrix: the local screen's state (module scrn).
//
// The sysop's screen mirrors the caller's; drawing that must leave the
// door's screen as it found it (a door's own status page, say) saves and
// restores the window, the attribute and the cursor around itself.
#ifndef KESTRIX_SCRN_H
#define KESTRIX_SCRN_H

#include "kestrix/linkage.h"

KX_BEGIN_DECLS

void kx_save_screen_state(void);
void kx_restore_screen_state(void);

KX_END_DECLS

#endif
