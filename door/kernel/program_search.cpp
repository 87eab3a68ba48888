// Finding the program file: extension resolution and the PATH search.
//
// The DOS rules hold: a name with a '.' must exist as written; a name
// without one is tried with ".com" and then ".exe" (a batch file runs only
// through the command interpreter, so ".bat" is never tried); a name that
// is not found is looked for along PATH unless it is anchored (a leading
// '\' or '/', or a drive letter). Every path built here fits in 80 bytes.
//
// Two additions for a host where programs have no extension: after ".com"
// and ".exe" the name itself is tried when it is a file (so "/bin/sh" is
// found), and PATH may be the host's own ':'-separated list. A DOS PATH
// ("C:\DOS;C:\UTIL") keeps ';' alone, because its drive letters carry ':'
// too; a PATH without drive letters ("/usr/bin:/bin") is split at both. A
// bare name that the host refuses to run (a file without execute
// permission) does not end the search, as a shell goes on to the next
// directory; the refusal is reported only when nothing else is found.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "door/kernel/program_internal.h"
#include "door/plat/plat.h"
#include "host/files.h"
#include "host/host.h"
#include "host/process.h"

namespace kestrix::program {
namespace {

constexpr const char* kTriedExtensions[] = {".com", ".exe"};

struct Search {
  const RunRequest& request;
  bool bare_refused = false;  // a bare name was found but could not be run
};

bool is_separator(char c) { return c == '\\' || c == '/'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The file name: after the last '\' or '/', else the whole path.
const char* file_name_of(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (is_separator(*p)) name = p + 1;
  }
  return name;
}

// A path that names its own place: no PATH search for it.
bool is_anchored(const char* path) {
  return is_separator(path[0]) || (path[0] != '\0' && path[1] == ':');
}

bool exists(const char* path) { return file_access_test(path, 0) == 0; }

// A file, not a directory: what a bare name must be to be run.
bool is_file(const char* path) {
  if (!exists(path)) return false;
  uint16_t attributes = 0;
  if (host::files().get_attributes(path, &attributes) != host::kDosOk) return false;
  return (attributes & host::kAttrDirectory) == 0;
}

// Joins the parts into `out` (kPathSize bytes); false when they do not fit.
bool build(char* out, std::string_view first, std::string_view second = {},
           std::string_view third = {}) {
  if (first.size() + second.size() + third.size() >= kPathSize) return false;
  char* end = out;
  for (std::string_view part : {first, second, third}) {
    end = std::copy(part.begin(), part.end(), end);
  }
  *end = '\0';
  return true;
}

Outcome resolve_extension(const char* path, Search& search) {
  if (search.request.mode != 0) return {-1, kRunInvalidArgument};
  if (std::strchr(file_name_of(path), '.')) {
    if (!exists(path)) return kNotFound;
    return execute(path, search.request);
  }
  // Longer names cannot take an extension within the path limit; they are
  // refused rather than cut, so that nothing else runs by mistake.
  char candidate[kPathSize];
  for (const char* extension : kTriedExtensions) {
    if (!build(candidate, path, extension)) return kNotFound;
    if (exists(candidate)) return execute(candidate, search.request);
  }
  if (!is_file(path)) return kNotFound;
  const Outcome outcome = execute(path, search.request);
  if (outcome.code == -1 && outcome.error == kRunAccessDenied) {
    search.bare_refused = true;
    return kNotFound;
  }
  return outcome;
}

// A DOS PATH: any entry begins with a drive letter and its colon.
bool has_drive_letters(std::string_view list) {
  size_t start = 0;
  while (start < list.size()) {
    if (start + 1 < list.size() && is_letter(list[start]) && list[start + 1] == ':') return true;
    const size_t next = list.find(';', start);
    if (next == std::string_view::npos) break;
    start = next + 1;
  }
  return false;
}

std::vector<std::string_view> path_entries(std::string_view list) {
  const std::string_view separators = has_drive_letters(list) ? ";" : ";:";
  std::vector<std::string_view> entries;
  size_t start = 0;
  for (;;) {
    const size_t end = list.find_first_of(separators, start);
    entries.push_back(list.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return entries;
    start = end + 1;
  }
}

Outcome search_path(const char* path, const char* list, Search& search) {
  char candidate[kPathSize];
  for (std::string_view entry : path_entries(list)) {
    // Entries too long for the path limit are skipped; when the last one is,
    // the search simply runs out.
    if (entry.empty() || entry.size() > kMaxPathEntry) continue;
    const std::string_view joint = is_separator(entry.back()) ? "" : "\\";
    if (!build(candidate, entry, joint, path)) continue;
    const Outcome outcome = resolve_extension(candidate, search);
    if (!outcome.not_found()) return outcome;
  }
  return kNotFound;
}

}  // namespace

Outcome search_and_run(const char* path, const RunRequest& request) {
  Search search{request};
  Outcome outcome = resolve_extension(path, search);
  if (outcome.not_found() && !is_anchored(path)) {
    if (const char* list = host::process().get_env("PATH")) outcome = search_path(path, list, search);
  }
  if (outcome.not_found() && search.bare_refused) return {-1, kRunAccessDenied};
  return outcome;
}

}  // namespace kestrix::program
