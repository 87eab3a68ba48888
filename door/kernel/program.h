// Running other programs: the sysop's shell and an application's command
// lines, with the port, screen, time, input and directory put back after.
#pragma once

#include <cstdint>

// 1 when the program ran (whatever its exit code), 0 when it could not run.
int kx_run_command(const char* command);
// The program's exit code (0-255), or -1 with run_error set.
int kx_run_program(int16_t mode, const char* path, const char* const* arguments,
                   const char* const* environment);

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
