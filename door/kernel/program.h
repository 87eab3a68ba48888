// Running other programs: the sysop's shell and an application's command
// lines, with the port, screen, time, input and directory put back after.
// kx_run_command and kx_run_program are declared in kestrix/kernel.h; the
// latter sets run_error when it returns -1.
#pragma once

#include "kestrix/kernel.h"

namespace kestrix {
// Why the last run returned -1: 2 not found, 4 too many open files, 5 access
// denied, 6 bad handle, 8 not enough memory, 19 invalid argument, 20
// argument list or environment too long, 21 bad executable format, 22 not
// the same device, 255 unknown.
extern int run_error;

// The program of the sysop's interactive shell: COMSPEC when it is set,
// else the sysop's login shell ($SHELL), else /bin/sh. DOS fell back on
// "COMMAND.COM", which does not exist on this host.
const char* sysop_shell_program();
}  // namespace kestrix
