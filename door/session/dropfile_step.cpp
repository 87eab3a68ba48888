// The drop-file step of session start: choose the file (BBSDEV.DRP when
// the BBS names one, else the file that the launch path or dropfile_dir
// names, else the search), read it, and when that fails give
// the application's hook a chance, fall back to a local session, or stop
// with the fatal start-up error. The error says what the sysop must put
// right: the file and the line that could not be read, or the directories
// searched when there was none.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "door/base/fatal.h"
#include "door/base/library_state.h"
#include "door/plat/plat.h"
#include "door/session/config.h"
#include "door/session/dropfile.h"
#include "door/session/dropfile_formats.h"
#include "door/session/dropfile_lines.h"
#include "door/session/exitinfo.h"
#include "door/util/util.h"
#include "host/notes.h"
#include "host/files.h"
#include "host/host.h"
#include "host/process.h"
#include "host/stream.h"
#include "kestrix/control.h"

namespace kestrix {
namespace {

constexpr char kBbsdevName[] = "BBSDEV.DRP";
constexpr char kBbsdevVariable[] = "BBSDEV_DRP";

constexpr char kDorinfoPrefix[] = "DORINFO";

// A start-up error's text, within what the fatal path prints whole.
constexpr size_t kFailureSize = 560;
constexpr size_t kDorinfoNameLength = 12;  // "DORINFOx.DEF"

// The searched formats by rank, with the names they have for this node.
struct Candidates {
  const DropFormat* formats[16];
  const char* names[16];
  char node_name[kDorinfoNameSize];
  int count = 0;
  int node_dorinfo = -1;
  int dorinfo1 = -1;
};

void list_candidates(Candidates& list) {
  node_dorinfo_name(kx_control.node_number, list.node_name);
  for (int rank = 0; list.count < static_cast<int>(std::size(list.formats)); ++rank) {
    const DropFormat* found = nullptr;
    for (const DropFormat& format : drop_formats())
      if (format.search_rank == rank) found = &format;
    if (found == nullptr) return;
    if (found->name == nullptr) list.node_dorinfo = list.count;
    if (found->name != nullptr && std::strcmp(found->name, "DORINFO1.DEF") == 0) list.dorinfo1 = list.count;
    list.formats[list.count] = found;
    list.names[list.count++] = found->name != nullptr ? found->name : list.node_name;
  }
}

const DropFormat* node_dorinfo_format() {
  for (const DropFormat& format : drop_formats())
    if (format.name == nullptr) return &format;
  return nullptr;
}

const DropFormat* format_named(const char* name) {
  for (const DropFormat& format : drop_formats())
    if (format.name != nullptr && std::strcmp(format.name, name) == 0) return &format;
  return nullptr;
}

bool is_dorinfo_path(const char* path) {
  const size_t length = std::strlen(path);
  if (length < kDorinfoNameLength || !name_ends_with(path, ".DEF")) return false;
  const char* name = path + length - kDorinfoNameLength;
  for (size_t i = 0; i < sizeof kDorinfoPrefix - 1; ++i) {
    const char c = (name[i] >= 'a' && name[i] <= 'z') ? static_cast<char>(name[i] - 'a' + 'A') : name[i];
    if (c != kDorinfoPrefix[i]) return false;
  }
  return true;
}

// The file that the launch path or dropfile_dir names, if it names a
// readable one.
const DropFormat* explicit_drop_file(const Candidates& list) {
  const char* path = drop_file_place();
  if (path[0] == '\0' || file_access_test(path, 4) != 0) return nullptr;
  if (is_dorinfo_path(path)) {
    kx_copy_text(found_drop_file, path, kFoundPathSize);
    return node_dorinfo_format();
  }
  for (int i = 0; i < list.count; ++i) {
    if (!name_ends_with(path, list.names[i])) continue;
    kx_copy_text(found_drop_file, path, kFoundPathSize);
    // EXITINFO.BBS and its DORINFO1.DEF are looked for in found_drop_dir,
    // so a named EXITINFO.BBS sets it to its own directory; otherwise the
    // current directory would be read instead of the file the sysop named.
    if (list.formats[i]->read == nullptr) {
      const size_t dir_length = directory_length(path);
      std::memcpy(found_drop_dir, path, dir_length);
      found_drop_dir[dir_length] = '\0';
    }
    return list.formats[i];
  }
  return nullptr;
}

// BBSDEV.DRP, when the launch path or dropfile_dir names one, else when
// the environment does, unless the command line names another drop file
// (the command line beats the environment). A file that cannot be opened
// or breaks the format leaves a note for the log and the step goes on with
// the other files.
bool read_bbsdev_drp() {
  const char* place = drop_file_place();
  const char* path = place;
  if (!name_ends_with(place, kBbsdevName)) {
    // The command line is the BBS's word for this door: a drop file or a
    // directory named there beats the variable.
    if (kx_control.launch_dropfile[0] != '\0') return false;
    path = host::process().get_env(kBbsdevVariable);
  }
  if (path == nullptr || path[0] == '\0') return false;
  host::Stream file;
  if (file.open(path, host::StreamOpen::kRead, host::StreamMode::kText) != 0) {
    char note[kNoteSize];
    std::snprintf(note, sizeof note, "BBSDEV.DRP %s cannot be opened", path);
    host::note(note);
    return false;
  }
  if (!format_named(kBbsdevName)->read(file)) return false;
  kx_copy_text(found_drop_file, path, kFoundPathSize);
  return true;
}

bool read_exitinfo_and_dorinfo() {
  kx_control.dropfile_kind = kDropNone;
  load_exitinfo_bbs();
  if (kx_control.dropfile_kind == kDropNone) return false;
  host::Stream companion;
  if (companion.open(join_dir_and_name(found_drop_dir, "DORINFO1.DEF"), host::StreamOpen::kRead,
                     host::StreamMode::kText) != 0)
    return false;
  return load_dorinfo(companion);
}

bool read_by_format(const DropFormat& format) {
  dropfile_lines::start_reading();
  if (format.read == nullptr) return read_exitinfo_and_dorinfo();
  host::Stream file;
  if (file.open(found_drop_file, host::StreamOpen::kRead, host::StreamMode::kText) != 0) return false;
  kx_control.dropfile_kind = format.forms[0].kind;
  return format.read(file) && dropfile_lines::refusal()[0] == '\0';
}

// Read, with what its form says of the record number.
bool read_format(const DropFormat* format) {
  if (format == nullptr || !read_by_format(*format)) return false;
  const DropForm* form = form_of_kind(kx_control.dropfile_kind);
  if (form != nullptr && form->record == CarriesRecord::kYes) kx_control.caller_record_known = 1;
  return true;
}

// A launch path that is a file the door cannot read as any drop file would
// otherwise be searched as a directory, and the search would go on to the
// current directory, where an earlier caller's file may lie.
void refuse_unknown_named_file() {
  const char* path = kx_control.launch_dropfile;
  uint16_t attributes = 0;
  if (path[0] == '\0' || host::files().get_attributes(path, &attributes) != host::kDosOk) return;
  if (attributes & host::kAttrDirectory) return;
  char message[kFailureSize];
  if (name_ends_with(path, kBbsdevName)) {
    std::snprintf(message, sizeof message,
                  "Unable to read door information (drop) file: %s breaks the BBSDEV.DRP format.\n", path);
    fatal_start_error(message);
  }
  std::snprintf(message, sizeof message,
                "-d names %s, which is no drop file the door reads (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF, "
                "CHAIN.TXT, SFDOORS.DAT, CALLINFO.BBS, EXITINFO.BBS, BBSDEV.DRP) nor a directory.\n",
                path);
  fatal_start_error(message);
}

// Where the search looked, for the error that found nothing there.
void describe_search(char* text, size_t size) {
  std::string places;
  const auto add = [&](const std::string& place) { places += (places.empty() ? "" : ", ") + place; };
  if (const char* place = drop_file_place(); place[0] != '\0') add(place);
  if (launch_names_the_drop_directory()) {
    std::snprintf(text, size, "none found in %s", places.c_str());
    return;
  }
  const std::string here = host::files().host_path(".");
  add("the current directory" + (here.empty() ? std::string() : " (" + here + ")"));
  for (const char* variable : kDropDirectoryVariables) {
    const char* value = host::process().get_env(variable);
    if (value != nullptr && value[0] != '\0') add(std::string(variable) + "=" + value);
  }
  std::snprintf(text, size, "none found in %s", places.c_str());
}

// A DOS path as the sysop finds it on this machine.
std::string shown_path(const char* path) {
  const std::string host_path = host::files().host_path(path);
  return host_path.empty() ? path : host_path;
}

// What is wrong with the file that was chosen.
void describe_damage(const DropFormat& format, char* text, size_t size) {
  const dropfile_lines::LinesRead read = dropfile_lines::lines_read();
  const bool exitinfo = format.read == nullptr;
  const std::string file = shown_path(exitinfo ? join_dir_and_name(found_drop_dir, format.name) : found_drop_file);
  if (exitinfo) {
    std::snprintf(text, size, "%s is damaged or has no DORINFO1.DEF of 12 lines beside it", file.c_str());
  } else if (dropfile_lines::refusal()[0] != '\0') {
    std::snprintf(text, size, "%s: %s", file.c_str(), dropfile_lines::refusal());
  } else if (read.count == 0) {
    std::snprintf(text, size, "%s cannot be read or is empty", file.c_str());
  } else if (read.ended) {
    std::snprintf(text, size, "%s ends after line %d, before the lines its format needs", file.c_str(), read.count);
  } else {
    std::snprintf(text, size, "%s: line %d is not what its format allows there", file.c_str(), read.count);
  }
}

}  // namespace

void run_drop_file_step() {
  Candidates list;
  list_candidates(list);
  // A session started again (return_on_close) must not inherit the last
  // session's file or directory.
  found_drop_file[0] = '\0';
  found_drop_dir[0] = '\0';

  char other_name[kDorinfoNameSize];
  DropSearchExtras extras;
  extras.node_fallback = node_dorinfo_other_name(kx_control.node_number, other_name) ? other_name : nullptr;
  extras.node_dorinfo = list.node_dorinfo;
  extras.dorinfo1 = list.dorinfo1;
  kx_control.caller_record_known = 0;
  if (read_bbsdev_drp()) return;

  const DropFormat* format = explicit_drop_file(list);
  if (format == nullptr) {
    refuse_unknown_named_file();
    const int index = locate_drop_file(list.names, list.count, found_drop_file, found_drop_dir, &extras);
    if (index >= 0) format = list.formats[index];
  }
  if (read_format(format)) return;

  char reason[kFailureSize - 64];
  if (format == nullptr) {
    describe_search(reason, sizeof reason);
  } else {
    describe_damage(*format, reason, sizeof reason);
  }
  kx_control.dropfile_kind = kDropNone;
  if (kx_control.no_dropfile_hook != nullptr) kx_control.no_dropfile_hook();
  if (kx_control.force_local) {
    start_local_session();
  } else if (kx_control.dropfile_kind == kDropNone) {
    char message[kFailureSize];
    std::snprintf(message, sizeof message, "Unable to read door information (drop) file: %s.\n", reason);
    fatal_start_error(message);
  }
}

void start_local_session() {
  kx_control.dropfile_kind = kDropNone;
  kx_control.baud = 0;
  kx_control.caller_ansi = 1;
  kx_control.caller_minutes_left = 60;
  const char* system_name = configured_system_name();
  const char* city = "Unknown Location";
  if (system_name != nullptr && system_name[0] != '\0') {
    city = system_name;
  } else if (kx_control.board_name[0] != '\0') {
    city = kx_control.board_name;
  }
  kx_copy_text(kx_control.caller_city, city, sizeof kx_control.caller_city);
}

}  // namespace kestrix
