#include "door/kernel/sysop_console.h"

#include "door/base/library_state.h"
#include "host/console.h"
#include "host/console_attach.h"
#include "host/host.h"
#include "kestrix/control.h"

namespace kestrix::kernel {
namespace {

host::ConsoleSession session_now() {
  host::ConsoleSession session;
  session.node = kx_control.node_number;
  session.minutes_left = kx_control.caller_minutes_left;
  session.since = session_start_time;
  session.caller = kx_control.caller_name;
  return session;
}

}  // namespace

void offer_console_socket() {
  host::ConsoleSocketOffer offer;
  offer.socket = kx_control.launch_console_socket[0] ? kx_control.launch_console_socket : kx_control.console_socket;
  offer.session = session_now();
  offer.remote = kx_control.baud != 0;
  host::console().offer_socket(offer);
}

void describe_console_session() { host::console().describe_session(session_now()); }

}  // namespace kestrix::kernel

// A null target is turned into the empty one.
int kx_attach_console(const char* target) { return host::attach_console(target ? target : ""); }

int kx_list_consoles() { return host::list_consoles(); }
