// Execution of a program file that the search found: the limits of the DOS
// exec call, then the host's child process.
//
// DOS gave a child an environment block of at most 32766 bytes and a command
// tail of at most 125 characters; applications and configurations were
// written within those limits, and a run that breaks them fails here exactly
// as it did there (error 20, nothing runs). The child gets the argument
// vector itself rather than the tail, since a host program reads argv.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "door/kernel/program_internal.h"
#include "host/files.h"
#include "host/host.h"
#include "host/process.h"

namespace kestrix::program {
namespace {

// DOS error codes 0-19 of the exec call, by index, as run errors.
constexpr int kRunErrorOfDosError[] = {0,  19, 2, 2,  4,  5,   6,  8, 8, 8,
                                       20, 21, 19, 19, 255, 22, 5, 22, 2, 255};

// Bytes of the environment block: each entry and its NUL, and the final NUL.
template <typename Entries>
size_t environment_block_size(const Entries& entries) {
  size_t size = 1;
  for (const auto& entry : entries) size += std::strlen(entry) + 1;
  return size;
}

std::vector<const char*> entries_of(const char* const* vector) {
  std::vector<const char*> entries;
  for (; vector && *vector; ++vector) entries.push_back(*vector);
  return entries;
}

size_t environment_size(const RunRequest& request) {
  if (request.environment) return environment_block_size(entries_of(request.environment));
  std::vector<const char*> own;
  const std::vector<std::string> door_environment = host::process().environment();
  for (const std::string& entry : door_environment) own.push_back(entry.c_str());
  return environment_block_size(own);
}

// Characters of the command tail: each argument after the name with the
// blank before it.
size_t tail_length(const char* const* arguments) {
  if (!arguments || !arguments[0]) return 0;
  size_t length = 0;
  for (const char* const* argument = arguments + 1; *argument; ++argument) {
    length += 1 + std::strlen(*argument);
  }
  return length;
}

Outcome spawn(const char* path, const RunRequest& request) {
  host::SpawnRequest spawn_request;
  spawn_request.path = host::files().host_path(path);
  if (spawn_request.path.empty()) return kNotFound;
  if (request.arguments && request.arguments[0]) {
    for (const char* const* argument = request.arguments; *argument; ++argument) {
      spawn_request.arguments.emplace_back(*argument);
    }
  } else {
    spawn_request.arguments.emplace_back(path);
  }
  std::vector<std::string> environment;
  if (request.environment) {
    for (const char* entry : entries_of(request.environment)) environment.emplace_back(entry);
    spawn_request.environment = &environment;
  }
  spawn_request.on_console = request.on_console;
  spawn_request.caller_fd = request.caller_fd;
  spawn_request.keep_waiting = request.keep_waiting;

  int exit_code = 0;
  const int dos_error = host::process().spawn(spawn_request, &exit_code);
  if (dos_error != host::kDosOk) return {-1, run_error_of_dos_error(dos_error)};
  return {exit_code & 0xFF, 0};
}

}  // namespace

int run_error_of_dos_error(int dos_error) {
  constexpr int count = sizeof kRunErrorOfDosError / sizeof kRunErrorOfDosError[0];
  if (dos_error < 0 || dos_error >= count) return kRunUnknown;
  return kRunErrorOfDosError[dos_error];
}

Outcome execute(const char* path, const RunRequest& request) {
  try {
    if (environment_size(request) > kMaxEnvironmentBlock) return {-1, kRunTooLong};
    if (tail_length(request.arguments) > kMaxTail) return {-1, kRunTooLong};
    return spawn(path, request);
  } catch (const std::bad_alloc&) {
    return {-1, kRunNoMemory};
  }
}

}  // namespace kestrix::program
