// Kestrix: the kernel step, the status line, paging and chat, running
// programs and the console on a socket (module kernel).
//
// kx_poll is one step of the door's supervisor: it watches carrier, the
// caller's minutes and the inactivity limit, ends the session when they
// require it, handles the sysop's keys, and moves caller bytes and sysop
// keys into the input buffer. Every output, input and wait runs it; a door
// calls it itself only in a long computation of its own.
#ifndef KESTRIX_KERNEL_H
#define KESTRIX_KERNEL_H

#include <stdint.h>

#include "kestrix/linkage.h"

KX_BEGIN_DECLS

void kx_poll(void);

// Draws status page 0-7 on rows 24 and 25; 8 takes the status line away.
void kx_show_status_line(int8_t page);

// The caller pages the sysop (with paging hours, page prompt and reason),
// or the sysop opens a chat with the caller.
void kx_page_sysop(void);
void kx_chat(void);

// Runs a command line through the command interpreter: 1 when the program
// ran (whatever its exit code), 0 when it could not run.
int kx_run_command(const char* command);
// Runs `path` with the null-ended `arguments` (argument 0 first) and
// `environment` (null: the door's own); mode 0. The program's exit code
// (0-255), or -1 when it could not run. The port, screen, time, input and
// directory are put back afterwards.
int kx_run_program(int16_t mode, const char* path, const char* const* arguments,
                   const char* const* environment);

// The sysop's end of the console on a socket, for a door's own command line:
// the console of a running door in this terminal (target a node number, a
// socket's path, or empty for the only one), and the list of running nodes.
// Each returns an exit status and needs no session.
int kx_attach_console(const char* target);
int kx_list_consoles(void);

KX_END_DECLS

#endif
