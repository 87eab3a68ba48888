// The RIP window: while a RIP file with no text companion goes to the
// caller, the sysop's screen shows a framed box with the file's name, so
// the sysop knows what the caller is looking at.
//
// The box sits on rows 10 to 14, centred on column 40, three columns wider
// than the name and at least 23 wide; a name longer than 76 characters
// shows as "..." and its last 73. The door's screen state (window, colour,
// cursor) is saved around every drawing, so the display goes on where it
// was.

#include <cctype>
#include <cstring>

#include "door/base/upward.h"
#include "door/com/com.h"
#include "door/plat/plat.h"
#include "door/scrn/scrn.h"
#include "door/term/display_internal.h"
#include "kestrix/control.h"

namespace kestrix::display {
namespace {

constexpr size_t kShownMax = 76;
constexpr size_t kShownTail = 73;
constexpr int16_t kMinimumWidth = 23;
constexpr int16_t kCentreColumn = 40;
constexpr int16_t kTopRow = 10;
constexpr int16_t kNameRow = 12;
constexpr int16_t kBottomRow = 14;
constexpr uint8_t kBoxAttribute = 0x19;

void shown_name(const char* file_name, char (&shown)[kShownMax + 1]) {
  const size_t length = std::strlen(file_name);
  size_t out = 0;
  const char* from = file_name;
  if (length > kShownMax) {
    std::memcpy(shown, "...", 3);
    out = 3;
    from = file_name + length - kShownTail;
  }
  for (; *from != '\0' && out < kShownMax; ++from) {
    shown[out++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*from)));
  }
  shown[out] = '\0';
}

}  // namespace

bool open_rip_window(const char* file_name, RipWindow* window) {
  window->handle = nullptr;
  if (phys_buffer == nullptr) return true;  // no local screen: no window

  char shown[kShownMax + 1];
  shown_name(file_name, shown);
  const auto length = static_cast<int16_t>(std::strlen(shown));
  int16_t width = static_cast<int16_t>(length + 3);
  if (width < kMinimumWidth) width = kMinimumWidth;
  window->left = static_cast<int16_t>(kCentreColumn - width / 2);
  window->right = static_cast<int16_t>(window->left + width);

  // An application's own title may not fit the frame; it is cut to fit
  // rather than break the screen's limits.
  const char* title = kx_control.rip_window_title;
  char fitted[81];
  if (title != nullptr) {
    const size_t room = static_cast<size_t>(window->right - window->left - 1);
    std::strncpy(fitted, title, sizeof fitted - 1);
    fitted[sizeof fitted - 1] = '\0';
    if (std::strlen(fitted) > room) fitted[room] = '\0';
    title = fitted;
  }

  kx_save_screen_state();
  phys_show_cursor(0);
  window->handle = phys_open_popup(window->left, kTopRow, window->right, kBottomRow, kBoxAttribute,
                                   title, kBoxAttribute);
  if (window->handle != nullptr) {
    phys_move_cursor(static_cast<uint8_t>(kCentreColumn - (length - 1) / 2), kNameRow);
    phys_write_string(shown);
  }
  kx_restore_screen_state();
  if (window->handle == nullptr) {
    phys_show_cursor(1);
    return false;
  }
  return true;
}

void close_rip_window(RipWindow* window) {
  if (window->handle == nullptr) return;
  if (kx_control.baud != 0) {
    while (kx_port_output_pending() != 0) {
      kx_poll();
      kestrix::yield_cpu_briefly();
    }
  }
  kx_save_screen_state();
  phys_close_popup(window->left, kTopRow, window->right, kBottomRow, window->handle);
  window->handle = nullptr;
  kx_restore_screen_state();
  phys_show_cursor(1);
}

}  // namespace kestrix::display
