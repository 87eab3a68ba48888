// DOS attributes of host files.
//
// A host file has no attribute byte; the service derives one from what the
// host does know:
//   read-only  the file gives the class that applies to this process
//              (owner, group or others) no write permission; for root, no
//              class has it. The permission bits decide rather than
//              access(2), so that a door running as root still sees a file
//              that nobody may write as read-only, as DOS would;
//   hidden     the name begins with a dot, as Unix hides such names;
//   directory  a directory;
//   archive    a regular file (DOS sets it on every file written).
// System and volume-label bits never arise.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string_view>

namespace host::posix_files_detail {

uint8_t dos_attributes_of(const struct stat& info, std::string_view name);
bool is_read_only(const struct stat& info);

// The last component of a host path ("" for "/").
std::string_view last_name(std::string_view host_path);

}  // namespace host::posix_files_detail
