// DOS paths to host paths.
//
// A DOS path has an optional drive letter, '\' or '/' separators, "." and
// ".." components, and names that DOS compares without regard to case. Each
// component is looked up as written first; when that name is missing, the
// directory is searched for a name equal to it without regard to ASCII case
// (the byte-wise smallest if several are), so that DOOR.SYS finds door.sys.
// ".." never climbs above the drive's root. Empty components ("a\\b",
// a trailing '\') are skipped.
//
// Failures, as DOS reports them: a missing, unsearchable or non-directory
// directory part, a name longer than the host allows, or a path too long for
// the host: kDosPathNotFound; a missing last name, when it must exist:
// kDosFileNotFound.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/posix/files_drives.h"

namespace host::posix_files_detail {

enum class Need : uint8_t {
  kExisting,      // every component must exist
  kParent,        // the directory part must exist; the last name may not
  kAnything,      // resolve what exists, keep the rest as written
};

struct HostPath {
  int error = 0;               // a DosError; the rest is meaningful only on 0
  std::string host;            // where the path lies on the host
  bool exists = false;         // the last component was found
  bool is_drive_root = false;  // the path names the root of its drive
};

HostPath resolve_dos_path(Drives& drives, std::string_view dos_path, Need need);

// "X:\dir\name" -> directory "X:\dir\" and last "name". Without a separator
// the directory is the drive's current one ("X:" or ".").
struct SplitPath {
  std::string directory;
  std::string last;
};
SplitPath split_last(std::string_view dos_path);

bool equal_ignoring_case(std::string_view a, std::string_view b);
std::string join_host(const std::string& directory, std::string_view name);

}  // namespace host::posix_files_detail
