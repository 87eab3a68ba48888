// Session start: once per process (until session end), in two phases around
// the configuration reader. The first phase fills the empty tables and calls
// the reader; the reader reads the file and calls back here with
// config_recall set, and the second phase reads the drop file, applies the
// defaults, opens the port and sets up the local screen and status line.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "door/base/base.h"
#include "door/base/defaults.h"
#include "door/base/fatal.h"
#include "door/com/com.h"
#include "door/kernel/kernel.h"
#include "door/kernel/status.h"
#include "door/kernel/sysop_console.h"
#include "door/plat/plat.h"
#include "door/scrn/scrn.h"
#include "door/session/caller_terminal.h"
#include "door/session/config.h"
#include "door/session/dropfile.h"
#include "door/session/session.h"
#include "door/term/input_buffer.h"
#include "door/term/output.h"
#include "door/util/util.h"
#include "host/clock.h"
#include "host/host.h"
#include "host/line.h"
#include "host/notes.h"
#include "host/process.h"
#include "kestrix/control.h"

namespace kestrix {
namespace {


// A second phase already under way (a hook calling kx_open_session while
// config_recall is still set must not start it again).
bool second_phase_running = false;

constexpr long kMostNode = 65535;

// A node past 16 bits is refused rather than cut: node 65537 would become
// node 1 and take its console socket and drop files.
[[noreturn]] void refuse_node(const char* where, long node) {
  char message[200];
  std::snprintf(message, sizeof message, "%s gives node %ld, and the door keeps nodes 1 to %ld.\n", where, node,
                kMostNode);
  fatal_start_error(message);
}

// The run time's decimal conversion, as TASK is read (text that is no
// number reads as 0).
long task_node(const char* text) {
  const unsigned long node = std::strtoul(text, nullptr, 10);
  if (node > static_cast<unsigned long>(kMostNode)) refuse_node("TASK", static_cast<long>(node));
  return static_cast<long>(node);
}

void settle_node_number() {
  if (kx_control.launch_node != 0) {
    kx_control.node_number = kx_control.launch_node;
  } else if (const char* task = host::process().get_env("TASK")) {
    kx_control.node_number = static_cast<uint16_t>(task_node(task));
  } else if (node_from_config != kNoConfigNode) {
    if (node_from_config > kMostNode) {
      refuse_node("Node in the configuration (or its custom drop file)", node_from_config);
    }
    kx_control.node_number = static_cast<uint16_t>(node_from_config);
  } else if (kx_control.node_number == 0) {
    kx_control.node_number = 1;
  }
}

void set_caller_defaults() {
  if (kx_control.dropfile_kind == kDropCustom) {
    if (kx_control.caller_minutes_left == 0) kx_control.caller_minutes_left = 30;
    if (is_local_port(kx_control.port_number)) kx_control.baud = 0;
    return;
  }
  kx_control.caller_ansi = 0;
  kx_control.caller_avatar = 0;
  kx_control.caller_rip = 0;
  kx_control.caller_flags = 6;
  kx_control.caller_screen_rows = 23;
  kx_control.more_prompts_on = 1;
  kx_control.page_duration = 15;
}

void read_drop_file() {
  if (kx_control.inhibit_flags & KX_INHIBIT_DROP_FILE) {
    kx_control.dropfile_kind = kDropNone;
  } else if (kx_control.force_local) {
    start_local_session();
  } else if (kx_control.dropfile_kind != kDropCustom) {
    run_drop_file_step();
  }
}

// A line named at launch (the command line, KESTRIX_COM<n>) is where the
// caller is, whatever the drop file says: BBSes that write "local" for a
// caller they relay on a pty (COM0:, a rate of 0) must never get the
// sysop's console and keys on the caller's terminal. Only -l keeps such a
// session local.
void go_remote_on_a_named_line() {
  if (kx_control.force_local || kx_control.baud != 0) return;
  const uint8_t port = port_override != kNoPortOverride ? port_override
                       : is_local_port(kx_control.port_number) ? 0
                                                               : static_cast<uint8_t>(kx_control.port_number);
  if (kx_control.launch_line[0] == '\0' && !host::com_port_mapped_by_environment(port)) return;
  kx_control.port_number = static_cast<int8_t>(port);
  kx_control.baud = kNominalRemoteRate;
  if (kx_control.dropfile_kind != kDropNone) {
    host::note("The drop file says local, but the caller's line is named at launch: the session is remote");
  }
}

void set_fixed_starting_values() {
  kx_control.return_on_close = 0;
  kx_control.attribute_code_char = 0x40;
  kx_control.colour_delimiter_char = 0x60;
  kx_control.paging_mode = 2;
  kx_control.page_start_minute = 480;
  kx_control.page_end_minute = 1320;
  kx_control.inactivity_seconds = 200;
  kx_control.inactivity_warning_seconds = 10;
  kx_control.current_attribute = -1;
  kx_control.wipe_local_at_end = 1;
  kx_control.send_files_raw = 1;
}

void cap_minutes() {
  start_minutes_left = kx_control.caller_minutes_left;
  const uint16_t cap = kx_control.door_minutes_cap;
  const uint16_t left = static_cast<uint16_t>(kx_control.caller_minutes_left);
  if (cap >= 1 && cap <= 1440 && left > cap) {
    kx_control.minutes_held_back = static_cast<uint16_t>(left - cap);
    kx_control.caller_minutes_left = static_cast<int16_t>(cap);
  }
}

void name_local_caller() {
  if (!kx_control.force_local || kx_control.caller_name[0] != '\0') return;
  const char* sysop = configured_sysop_name();
  kx_copy_text(kx_control.caller_name, sysop ? sysop : kx_control.operator_name,
               sizeof kx_control.caller_name);
}

void start_status_line() {
  if (personality_selector && personality_selector(personality_name)) return;
  kx_control.active_status_drawer =
      kx_control.status_drawer ? kx_control.status_drawer : builtin_status_drawer;
  kx_control.active_status_drawer(kDrawerStart);
  kx_show_status_line(0);
}

// Steps that follow the drop file: defaults, time cap, port, screen, status
// line and the exit hook.
void finish_session_start() {
  apply_default_colours();
  set_fixed_starting_values();
  if (kx_control.log_file_name[0] == '\0') {
    kx_copy_text(kx_control.log_file_name, kDefaultLogFileName, sizeof kx_control.log_file_name);
  }
  set_default_texts();
  if (kx_control.program_name[0] == '\0') {
    kx_copy_text(kx_control.program_name, kLibraryName, sizeof kx_control.program_name);
  }
  fill_empty_log_texts();
  cap_minutes();
  if (kx_control.operator_name[0] == '\0') {
    kx_copy_text(kx_control.operator_name, kDefaultOperatorName, sizeof kx_control.operator_name);
  }
  name_local_caller();
  start_baud = kx_control.baud;
  kx_port_open();

  kernel_start_clocks(host::clock().seconds());
  kx_control.status_line_on = 1;
  phys_setup();
  phys_set_window(1, 1, kScreenColumns, kDoorLastRow);
  start_status_line();
  kernel::offer_console_socket();

  if (exit_hook_pending) {
    host::process().at_exit(session_exit_hook);
    exit_hook_pending = 0;
  }
  setup_caller_terminal();
  if (kx_control.after_start_hook) kx_control.after_start_hook();
  if (kx_control.caller_rip) kx_clear_screen();
}

void second_phase() {
  // Cleared however the phase ends (a fatal error ends the process, which in
  // tests is an exception).
  struct Running {
    Running() { second_phase_running = true; }
    ~Running() { second_phase_running = false; }
  } running;
  // The configuration is read: a signal that came meanwhile ends the door
  // here, said in the log.
  configuration_done = 1;
  host::process().check_signals();
  detect_multitasker();
  dropfile_line[0] = '\0';
  caller_charset[0] = '\0';
  session_start_time = host::clock().seconds();
  if (!allocate_saved_lines()) fatal_start_error("Not enough memory.\n");
  settle_node_number();
  check_launch();
  std::memcpy(kx_control.frame_chars, kFrameChars.data(), sizeof kx_control.frame_chars);
  set_caller_defaults();
  if (!input_buffer_allocate(kx_control.key_buffer_size)) fatal_start_error("Not enough memory.\n");

  kx_control.caller_wants_chat = 0;
  kx_control.caller_keyboard_on = 1;
  kx_control.sysop_next = 0;
  kx_control.stop_key_honoured = 1;
  kx_control.pause_key_honoured = 1;
  kx_control.chat_reason[0] = '\0';

  read_drop_file();
  go_remote_on_a_named_line();
  // A BBS may show the door's standard error to the caller: from now on a
  // remote session's notes go to the log alone.
  host::set_note_audience(kx_control.baud != 0 ? host::NoteAudience::kBbs : host::NoteAudience::kTerminal);
  finish_session_start();
}

}  // namespace
}  // namespace kestrix

using namespace kestrix;

void kx_open_session() {
  if (!config_recall) {
    if (config_reading || session_started) return;
    session_started = 1;
    // A BBS or a sysop that ends the door with a signal must still get the
    // drop file back and hear why, however early: the signal is taken from
    // the first moment and acted on where the door can end properly. From
    // here on a full disk or a file-size limit is a write error, not a death.
    host::process().watch_signals();
    host::process().set_signal_ending(end_session_for_signal);
    host::set_note_audience(host::NoteAudience::kUndecided);
    configuration_done = 0;
    fill_empty_tables();
    if (kx_control.start_hook) kx_control.start_hook();
    // Presets of the application become the locked rate and port override.
    if (kx_control.baud != 0) locked_rate = kx_control.baud;
    if (kx_control.port_number != 0) port_override = static_cast<uint8_t>(kx_control.port_number);
    if (kx_control.config_reader) {
      host::process().check_signals();  // one before the reader can only be said on standard error
      kx_control.config_reader();
      return;
    }
  }
  if (second_phase_running) return;
  second_phase();
}

void kx_critical_error(const char* message) { fatal_start_error(message); }
