/*
 * Sets up the library's state by hand, as a session with no configuration or drop file behind it,
 * and then brings up the screen. Each entry point first runs start_session for the shared values,
 * then adds its own to kx_control before phys_setup. A remote session goes on to open the port
 * and, last, to set up the caller's terminal.
 */
#include "tool_session.h"

#include <cstdint>

#include "door/base/defaults.h"
#include "door/base/library_state.h"
#include "door/scrn/scrn.h"
#include "door/session/caller_terminal.h"
#include "door/term/input_buffer.h"
#include "kestrix/kestrix.h"

namespace tool {
namespace {

// What both kinds share, up to the screen; baud 0 is a local session.
void start_session(uint32_t baud) {
  kestrix::session_started = 1;
  kestrix::set_default_texts();
  kestrix::apply_default_colours();
  kestrix::input_buffer_allocate(0);
  // Half the largest value lies beyond what the clock will reach, and still leaves room to add to
  // it without overflow.
  kestrix::next_minute_time = INT64_MAX / 2;
  kx_control.baud = baud;
  kestrix::start_baud = baud;  // what the session end goes back to
  kx_control.inhibit_flags = KX_INHIBIT_TIME_LIMIT;
  kx_control.caller_minutes_left = 60;
  kx_control.caller_keyboard_on = 1;
  kx_control.caller_ansi = 1;
  kx_control.send_files_raw = 1;
  kx_control.current_attribute = -1;
}

}  // namespace

void start_local_session(int rows) {
  start_session(0);
  kx_control.stop_key_honoured = 1;
  kx_control.pause_key_honoured = 1;
  kx_control.more_prompts_on = rows > 0 ? 1 : 0;
  kx_control.caller_screen_rows = static_cast<uint16_t>(rows);
  phys_setup();
}

void start_remote_session(const char* charset, const char* terminal) {
  start_session(38400);
  kx_control.port_number = 0;
  kx_control.more_prompts_on = 0;
  // The null test comes first, so a missing name gives the AUTO value and is not looked up.
  kx_control.launch_charset = charset ? kx_charset_named(charset) : uint8_t{KX_CHARSET_AUTO};
  kx_control.launch_profile = terminal ? kx_profile_named(terminal) : uint8_t{KX_PROFILE_AUTO};
  phys_setup();
  kx_port_open();
  kestrix::setup_caller_terminal();
}

}  // namespace tool
