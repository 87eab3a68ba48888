// Clearing the screen, and the modem line: waiting for output to drain,
// DTR and carrier.
//
// A clear is skipped only when the caller's own setting says no and that
// setting is really known: EXITINFO.BBS and a custom drop file carry it;
// with any other drop file caller_flags is a guess, so the screen is
// cleared. After a clear the colour is sent again in full, so that the
// caller's terminal and the door agree on it whatever the clear did to it.
//
// Offers: kx_clear_screen, kx_drain_output, kx_set_dtr, kx_carrier_present;
// build_clear_commands (output_internal.h).
#include <string_view>

#include "door/base/base.h"
#include "door/base/upward.h"
#include "door/com/com.h"
#include "door/plat/plat.h"
#include "door/scrn/scrn.h"
#include "door/term/output.h"
#include "door/term/output_internal.h"
#include "host/clock.h"
#include "host/host.h"
#include "kestrix/control.h"

namespace kestrix::output {
namespace {

constexpr uint8_t kCallerWantsClear = 0x02;  // bit 1 of caller_flags

constexpr std::string_view kRipResetWindows = "!|*";
// Text window 0,0 to 79,22, wrap on, font size 2: leaves the status rows free.
constexpr std::string_view kRipTextWindow = "!|w0000270M12";
constexpr char kFormFeedText[] = {static_cast<char>(kFormFeed), '\0'};

bool preference_known() {
  return kx_control.exitinfo_loaded != 0 || kx_control.dropfile_kind == kDropCustom;
}

}  // namespace

size_t build_clear_commands(bool rip, bool rip_keep_text_window,
                            std::string_view commands[kMaxClearCommands]) {
  size_t count = 0;
  if (rip) {
    commands[count++] = kRipResetWindows;
    if (!rip_keep_text_window) commands[count++] = kRipTextWindow;
  }
  commands[count++] = kFormFeedText;
  return count;
}

}  // namespace kestrix::output

void kx_clear_screen() {
  const kestrix::PublicOperation operation;
  using namespace kestrix::output;
  kestrix::ensure_session();
  if (!kx_control.always_clear_screen && !(kx_control.caller_flags & kCallerWantsClear) &&
      preference_known()) {
    return;
  }
  std::string_view commands[kMaxClearCommands];
  const size_t count =
      build_clear_commands(kx_control.caller_rip != 0, kx_control.rip_keep_text_window != 0, commands);
  for (size_t i = 0; i < count; ++i) {
    kx_write_block(commands[i].data(), static_cast<int16_t>(commands[i].size()), 0);
  }
  phys_clear_window();

  const int16_t colour = kx_control.current_attribute;
  kx_control.current_attribute = -1;
  kx_set_colour(colour);
}

void kx_drain_output(int16_t ticks) {
  kestrix::ensure_session();
  if (kx_control.baud == 0) return;
  const uint32_t start = host::clock().ticks();
  for (;;) {
    if (kx_port_output_pending() == 0) return;
    const uint32_t now = host::clock().ticks();
    if (now >= int64_t{start} + ticks || now < start) return;
    // The kernel must not run here (the session may be ending), but the
    // processor can still go to others while the modem empties its buffer.
    kestrix::yield_cpu_briefly();
  }
}

void kx_set_dtr(uint8_t on) {
  kestrix::ensure_session();
  if (kx_control.baud == 0) {
    kx_control.last_error = KX_ERR_NEEDS_REMOTE;
    return;
  }
  kx_port_set_dtr(on);
}

uint16_t kx_carrier_present() {
  kestrix::ensure_session();
  if (kx_control.baud == 0) {
    kx_control.last_error = KX_ERR_NEEDS_REMOTE;
    return 0;
  }
  return kx_port_carrier();
}
