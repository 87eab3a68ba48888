/*
 * Derives DOS attribute bits from a stat result and a bare file name. dos_attributes_of combines
 * the name, the file type and is_read_only, which compares the file's owner and group with the
 * process's effective ids. last_name cuts a host path down to its last component, the form in
 * which a leading dot can be tested.
 */
#include "host/posix/files_attributes.h"

#include <unistd.h>

#include <vector>

#include "host/files.h"

namespace host::posix_files_detail {
namespace {

bool in_group(gid_t group) {
  if (group == getegid()) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  // A failed second call gives -1, so the loop does not run and the answer is false.
  const int got = getgroups(count, groups.data());
  for (int i = 0; i < got; ++i) {
    if (groups[static_cast<size_t>(i)] == group) return true;
  }
  return false;
}

}  // namespace

bool is_read_only(const struct stat& info) {
  // Root writes every file; only a file that nobody may write is read-only
  // to it (a BBS's 0644 drop file owned by the BBS user is not).
  if (geteuid() == 0) return (info.st_mode & 0222) == 0;
  // The first class that fits decides alone, as in the kernel's own check: an owner facing mode
  // 0466 gets read-only, although group and others may write.
  if (info.st_uid == geteuid()) return (info.st_mode & S_IWUSR) == 0;
  if (in_group(info.st_gid)) return (info.st_mode & S_IWGRP) == 0;
  return (info.st_mode & S_IWOTH) == 0;
}

uint8_t dos_attributes_of(const struct stat& info, std::string_view name) {
  uint8_t attributes = 0;
  const bool dot_entry = name == "." || name == "..";
  if (!dot_entry && !name.empty() && name.front() == '.') attributes |= kAttrHidden;
  if (S_ISDIR(info.st_mode)) {
    attributes |= kAttrDirectory;
  } else {
    if (S_ISREG(info.st_mode)) attributes |= kAttrArchive;
    if (is_read_only(info)) attributes |= kAttrReadOnly;
  }
  return attributes;
}

std::string_view last_name(std::string_view host_path) {
  while (host_path.size() > 1 && host_path.back() == '/') host_path.remove_suffix(1);
  const size_t slash = host_path.rfind('/');
  if (slash == std::string_view::npos) return host_path;
  return host_path.substr(slash + 1);
}

}  // namespace host::posix_files_detail
