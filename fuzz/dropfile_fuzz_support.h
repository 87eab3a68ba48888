// What the drop-file fuzz targets share: a private directory that the
// input is written into, a fresh control block and slots for each input,
// and the checks every reader and write-back must pass whatever the bytes:
// every text field and slot ends within its room, and a written-back file
// has the lines of its format, never one more or one less because of a
// line feed kept in a field or lost from a slot.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "door/base/library_state.h"
#include "door/session/dropfile.h"
#include "host/files.h"
#include "host/host.h"
#include "host/notes.h"
#include "host/stream.h"
#include "kestrix/kestrix.h"
#include "tests/harness/fake_session.h"

namespace dropfile_fuzz {

inline char made_directory[64];
inline std::string input_name;

inline void remove_directory() {
  std::remove((std::string(made_directory) + "/" + input_name).c_str());
  rmdir(made_directory);
}

// The directory the input goes into, made once.
inline const char* directory(const char* name) {
  if (made_directory[0] == '\0') {
    std::snprintf(made_directory, sizeof made_directory, "%s", "/tmp/kxdrop-fuzz-XXXXXX");
    if (mkdtemp(made_directory) == nullptr) std::abort();
    input_name = name;
    std::atexit(remove_directory);
  }
  return made_directory;
}

inline std::string write_input(const char* name, const uint8_t* data, size_t size) {
  const std::string path = std::string(directory(name)) + "/" + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

inline void fresh_state() {
  harness::reset_library();
  kx_control.dropfile_kind = kestrix::kDropNone;
  if (!kestrix::allocate_saved_lines()) std::abort();
}

template <size_t N>
void check_field(const char (&field)[N]) {
  if (strnlen(field, N) == N) std::abort();
}

// `from_text`: the fields came from a text file, whose lines the
// write-back prints again (a binary record may hold any byte).
inline void check_fields(bool from_text) {
  check_field(kx_control.board_name);
  check_field(kx_control.operator_name);
  check_field(kx_control.caller_name);
  check_field(kx_control.caller_city);
  check_field(kx_control.caller_password);
  check_field(kx_control.caller_home_phone);
  check_field(kx_control.caller_data_phone);
  check_field(kx_control.caller_alias);
  check_field(kx_control.caller_call_sign);
  check_field(kx_control.caller_last_date);
  check_field(kx_control.caller_last_time);
  check_field(kx_control.caller_expiry_date);
  check_field(kx_control.caller_birth_date);
  check_field(kx_control.caller_comment);
  check_field(kx_control.event_time);
  check_field(kx_control.login_time);
  // Text fields the write-back prints as lines carry no line feed.
  for (const char* text : {kx_control.caller_name, kx_control.caller_city, kx_control.caller_password,
                           kx_control.caller_home_phone, kx_control.caller_data_phone, kx_control.caller_alias,
                           kx_control.caller_call_sign, kx_control.caller_last_date, kx_control.caller_last_time,
                           kx_control.caller_expiry_date, kx_control.caller_birth_date, kx_control.caller_comment,
                           kx_control.event_time, kx_control.login_time, kx_control.operator_name}) {
    if (from_text && std::strchr(text, '\n') != nullptr) std::abort();
  }
  for (size_t k = 0; k < kestrix::kSavedLineCount; ++k) {
    const size_t length = strnlen(kestrix::saved_lines[k], kestrix::kSavedLineSize);
    if (length > 79) std::abort();
    const char* feed = std::strchr(kestrix::saved_lines[k], '\n');
    if (feed != nullptr && feed != kestrix::saved_lines[k] + length - 1) std::abort();
  }
}

// Lines the write-back of `kind` writes; the last may lack its line feed
// (a last line so read), and SFDOORS.DAT's 33rd is written only when the
// file had one.
inline void check_written_lines(const std::string& path, uint8_t kind) {
  size_t most = 0;
  switch (kind) {
    case kestrix::kDropDoorSys: most = 31; break;
    case kestrix::kDropDoorSys52: most = 52; break;
    case kestrix::kDropDoorSysShort: most = 5; break;
    case kestrix::kDropSfdoorsDat: most = 33; break;
    case kestrix::kDropChainTxt: most = 30; break;
    default: return;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  const std::string text = all.str();
  size_t feeds = 0;
  for (char c : text) feeds += c == '\n';
  if (feeds > most || feeds + 1 < most) std::abort();
}

// Reads the input with `reader`, checks the fields, writes it back and
// checks the file.
inline void run_text_reader(const char* name, bool (*reader)(host::Stream&), const uint8_t* data, size_t size) {
  const std::string path = write_input(name, data, size);
  fresh_state();
  bool read = false;
  {
    host::Stream file;
    if (file.open(path.c_str(), host::StreamOpen::kRead, host::StreamMode::kText) != host::kDosOk) std::abort();
    read = reader(file);
  }
  check_fields(true);
  if (!read) return;
  std::snprintf(kestrix::found_drop_file, kestrix::kFoundPathSize, "%s", path.c_str());
  kestrix::write_back_drop_file();
  check_written_lines(path, kx_control.dropfile_kind);
}

// The line a modern drop file may name: none, standard I/O, or a
// descriptor it checked.
inline void check_dropfile_line() {
  const char* line = kestrix::dropfile_line;
  if (strnlen(line, kestrix::kDropfileLineSize) == kestrix::kDropfileLineSize) std::abort();
  if (line[0] == '\0' || std::strcmp(line, "stdio") == 0) return;
  if (std::strncmp(line, "fd:", 3) != 0) std::abort();
  const char* digits = line + 3;
  while (*digits >= '0' && *digits <= '9') ++digits;
  if (digits == line + 3 || (*digits != '\0' && std::strcmp(digits, ",telnet") != 0)) std::abort();
}

// DOOR32.SYS and BBSDEV.DRP: read, checked, never written back.
inline void run_modern_reader(const char* name, bool (*reader)(host::Stream&), const uint8_t* data, size_t size) {
  const std::string path = write_input(name, data, size);
  fresh_state();
  kestrix::dropfile_line[0] = '\0';
  kestrix::caller_charset[0] = '\0';
  host::reset_notes();
  bool read = false;
  {
    host::Stream file;
    if (file.open(path.c_str(), host::StreamOpen::kRead, host::StreamMode::kText) != host::kDosOk) std::abort();
    read = reader(file);
  }
  check_fields(true);
  check_dropfile_line();
  if (strnlen(kestrix::caller_charset, kestrix::kCallerCharsetSize) == kestrix::kCallerCharsetSize) std::abort();
  if (kx_control.caller_minutes_left < 0) std::abort();
  // A refused file changes nothing the session would use.
  if (!read && (kx_control.caller_name[0] != '\0' || kestrix::dropfile_line[0] != '\0')) std::abort();
}

}  // namespace dropfile_fuzz
