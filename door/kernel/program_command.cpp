// kx_run_command and the choice of command interpreter.
//
// A command line runs through an interpreter. COMSPEC, when set, names it:
// a DOS interpreter (a .COM or .EXE, run under an emulator) takes
// "/c command", any other program is a POSIX shell and takes "-c command".
// When COMSPEC is not set, or its program is not there, the command goes to
// the POSIX shell ("/bin/sh -c command"). DOS fell back on "command.com", which does not
// exist on this host, so the shell takes its place in the fallback.
#include <cstring>

#include "door/base/upward.h"
#include "door/kernel/program.h"
#include "door/kernel/program_internal.h"
#include "door/util/kx_assert.h"
#include "host/host.h"
#include "host/process.h"

namespace {

constexpr const char* kPosixShell = "/bin/sh";

const char* set_value(const char* name) {
  const char* value = host::process().get_env(name);
  return value && *value ? value : nullptr;
}

bool ends_with_ignoring_case(const char* text, const char* tail) {
  const size_t length = std::strlen(text);
  const size_t tail_length = std::strlen(tail);
  if (length < tail_length) return false;
  for (size_t i = 0; i < tail_length; ++i) {
    char c = text[length - tail_length + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != tail[i]) return false;
  }
  return true;
}

// The switch that hands an interpreter one command.
const char* command_switch(const char* interpreter) {
  const bool dos = ends_with_ignoring_case(interpreter, ".com") || ends_with_ignoring_case(interpreter, ".exe");
  return dos ? "/c" : "-c";
}

}  // namespace

namespace kestrix {

const char* sysop_shell_program() {
  if (const char* comspec = set_value("COMSPEC")) return comspec;
  if (const char* shell = set_value("SHELL")) return shell;
  return kPosixShell;
}

}  // namespace kestrix

int kx_run_command(const char* command) {
  KX_ASSERT("program", command != nullptr);
  kestrix::ensure_session();

  if (const char* comspec = set_value("COMSPEC")) {
    const char* const arguments[] = {comspec, command_switch(comspec), command, nullptr};
    const int result = kx_run_program(0, comspec, arguments, nullptr);
    const bool not_found = result == -1 && kestrix::run_error == kestrix::program::kRunNotFound;
    if (!not_found) return result != -1;
  }
  const char* const arguments[] = {kPosixShell, "-c", command, nullptr};
  return kx_run_program(0, kPosixShell, arguments, nullptr) != -1;
}
