// Hot-key menus: a display file whose showing ends as soon as the caller
// types one of the menu's keys, which becomes the caller's choice.

#include "door/base/upward.h"
#include "door/com/com.h"
#include "door/term/display.h"
#include "door/term/display_internal.h"
#include "door/term/input.h"
#include "kestrix/control.h"

namespace {

// The list is in force for one call only, however the call ends (the
// kernel may end the session in the middle of the display).
class HotKeyListInForce {
 public:
  explicit HotKeyListInForce(const char* hot_keys) {
    kestrix::display::hot_key_list = hot_keys;
    kestrix::display::hot_key_pressed = 0;
  }
  ~HotKeyListInForce() { kestrix::display::hot_key_list = nullptr; }
  HotKeyListInForce(const HotKeyListInForce&) = delete;
  HotKeyListInForce& operator=(const HotKeyListInForce&) = delete;
};

}  // namespace

char kx_show_menu(const char* name, const char* hot_keys, uint8_t wait) {
  const kestrix::PublicOperation operation;
  kestrix::ensure_session();
  if (hot_keys == nullptr) {
    kx_control.last_error = KX_ERR_NULL_PARAMETER;
    return 0;
  }
  uint16_t shown;
  {
    HotKeyListInForce in_force(hot_keys);
    shown = kx_show_file(name);
  }
  if (shown == 0) return 0;
  if (kestrix::display::hot_key_pressed != 0) return kestrix::display::hot_key_pressed;
  if (wait == 0) return 0;
  const char choice = kx_read_choice(hot_keys);
  if (kx_control.baud != 0) kx_port_flush_output();
  return choice;
}
