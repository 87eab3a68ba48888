// The sysop's console on a socket: what the library tells the console
// about the session, and the sysop's end of it.
//
// A door without a terminal serves its console on a socket (the console
// service does the serving); session start offers it with the node and the
// socket setting (launch_console_socket, else console_socket), and the
// status refresh keeps the listing's minutes left up to date.
//
// kx_attach_console(target) is `tarnwell --attach`: the console of a
// running door in this terminal, target a node number, a socket's path or
// empty; kx_list_consoles() is `tarnwell --list`. Both return an exit
// status and need no session.
#pragma once

#include "kestrix/kernel.h"  // kx_attach_console, kx_list_consoles

namespace kestrix::kernel {

// At session start, once the node and the screen are set up.
void offer_console_socket();
// Whenever the status line's items are refreshed.
void describe_console_session();

}  // namespace kestrix::kernel
