// Fuzz target: the configuration reader over arbitrary file bytes, with the
// application's hook and a custom drop file.
//
// The input is the configuration file, optionally followed by two NUL bytes
// and the custom drop file ("CUSTOM.DEF", which a "CustomFileName" line can
// name). Both are written into a private directory that the reader runs in.
// The reader's steps run as kx_read_config runs them, except the call back
// to session start: its second phase opens the serial port when a custom
// file names a speed, which is not the reader's to fuzz. "DoorDir"
// may move the process anywhere, so the directory the fuzzer started in is
// entered again after each input (its corpus paths may be relative).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "door/base/library_state.h"
#include "door/session/config_internal.h"
#include "host/files.h"
#include "host/host.h"
#include "host/stream.h"
#include "kestrix/kestrix.h"
#include "tests/harness/fake_session.h"

namespace {

// The hook must only ever see a keyword of at most 32 characters and a
// value that fits one piece of a line.
void check_hook(const char* keyword, const char* value) {
  if (std::strlen(keyword) > 32 || std::strlen(value) > 256) std::abort();
  if (keyword[0] == '\0') std::abort();
}

char made_directory[64];

// Leaves /tmp as it was when the fuzzer exits.
void remove_directory() {
  for (const char* name : {"/fuzz.cfg", "/CUSTOM.DEF"}) std::remove((std::string(made_directory) + name).c_str());
  rmdir(made_directory);
}

std::string make_directory() {
  std::snprintf(made_directory, sizeof made_directory, "%s", "/tmp/kxconfig-fuzz-XXXXXX");
  if (mkdtemp(made_directory) == nullptr) std::abort();
  std::atexit(remove_directory);
  return made_directory;
}

std::string current_directory() {
  host::Files& files = host::files();
  char here[1024];
  if (files.current_directory(0, here, sizeof here) != host::kDosOk) std::abort();
  return std::string(1, static_cast<char>('A' + files.current_drive())) + ":\\" + here;
}

void write_file(const std::string& path, const uint8_t* data, size_t size) {
  host::Stream file;
  if (file.open(path.c_str(), host::StreamOpen::kWrite, host::StreamMode::kBinary) != host::kDosOk) std::abort();
  file.write(data, size);
  file.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static harness::HeldStart held;  // its fake host: a fixed clock and an empty environment
  static const std::string directory = make_directory();
  static const std::string started_in = current_directory();

  const uint8_t* custom = nullptr;
  size_t config_size = size;
  for (size_t i = 0; i + 1 < size; ++i) {
    if (data[i] == 0 && data[i + 1] == 0) {
      config_size = i;
      custom = data + i + 2;
      break;
    }
  }
  if (host::files().change_directory(directory.c_str()) != host::kDosOk) std::abort();
  write_file(directory + "/fuzz.cfg", data, config_size);
  if (custom != nullptr) {
    write_file(directory + "/CUSTOM.DEF", custom, static_cast<size_t>(data + size - custom));
  } else {
    host::files().remove((directory + "/CUSTOM.DEF").c_str());
  }

  held.restart();  // where session start calls the reader
  kx_control.inhibit_flags = KX_INHIBIT_DROP_FILE;
  kx_control.config_file_name = "fuzz.cfg";
  kx_control.config_hook = check_hook;

  kestrix::config_reading = 1;
  kestrix::reset_config_state();
  kestrix::read_config_file(kx_control.config_file_name);
  kestrix::custom_file().close();
  kestrix::config_reading = 0;
  kestrix::apply_deferred_config();

  // Every string the reader filled must still end inside its field.
  if (strnlen(kx_control.caller_name, sizeof kx_control.caller_name) == sizeof kx_control.caller_name ||
      strnlen(kx_control.operator_name, sizeof kx_control.operator_name) == sizeof kx_control.operator_name ||
      strnlen(kx_control.dropfile_dir, sizeof kx_control.dropfile_dir) == sizeof kx_control.dropfile_dir ||
      strnlen(kestrix::door_dir, sizeof kestrix::door_dir) == sizeof kestrix::door_dir ||
      strnlen(kestrix::start_dir, sizeof kestrix::start_dir) == sizeof kestrix::start_dir)
    std::abort();
  if (kestrix::custom_file().is_open() || kestrix::config_reading || kestrix::config_recall) std::abort();
  if (host::files().change_directory(started_in.c_str()) != host::kDosOk) std::abort();
  return 0;
}
