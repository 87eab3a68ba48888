// The POSIX files service: remove, rename, attributes, find first/next and
// host paths (see files_service.h for the whole service).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "host/posix/files_attributes.h"
#include "host/posix/files_errors.h"
#include "host/posix/files_paths.h"
#include "host/posix/files_service.h"

namespace host::posix_files_detail {

int PosixFilesService::remove(const char* path) {
  const HostPath resolved = resolve_dos_path(drives_, path, Need::kExisting);
  if (resolved.error != kDosOk) return resolved.error;
  struct stat info {};
  if (lstat(resolved.host.c_str(), &info) != 0) return dos_error_of(errno);
  if (S_ISDIR(info.st_mode)) return kDosAccessDenied;  // 41h never removes a directory
  if (S_ISREG(info.st_mode) && is_read_only(info)) return kDosAccessDenied;
  if (unlink(resolved.host.c_str()) != 0) return dos_error_of(errno);
  return kDosOk;
}

int PosixFilesService::rename(const char* from, const char* to) {
  const HostPath source = resolve_dos_path(drives_, from, Need::kExisting);
  if (source.error != kDosOk) return source.error;
  // The target resolves like any name, so that renaming onto DOOR.SYS
  // replaces an existing door.sys instead of adding a second file.
  const HostPath target = resolve_dos_path(drives_, to, Need::kParent);
  if (target.error != kDosOk) return target.error;
  if (target.exists && target.host != source.host) {
    struct stat info {};
    if (stat(target.host.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) return kDosAccessDenied;
      if (S_ISREG(info.st_mode) && is_read_only(info)) return kDosAccessDenied;
    }
  }
  if (std::rename(source.host.c_str(), target.host.c_str()) != 0) return dos_error_of(errno);
  return kDosOk;
}

int PosixFilesService::get_attributes(const char* path, uint16_t* attributes) {
  const HostPath resolved = resolve_dos_path(drives_, path, Need::kExisting);
  if (resolved.error != kDosOk) return resolved.error;
  struct stat info {};
  if (stat(resolved.host.c_str(), &info) != 0) return dos_error_of(errno);
  *attributes = dos_attributes_of(info, last_name(resolved.host));
  return kDosOk;
}

int PosixFilesService::set_attributes(const char* path, uint16_t attributes) {
  const HostPath resolved = resolve_dos_path(drives_, path, Need::kExisting);
  if (resolved.error != kDosOk) return resolved.error;
  struct stat info {};
  if (stat(resolved.host.c_str(), &info) != 0) return dos_error_of(errno);
  // Only read-only has a host form, and only for files: a read-only
  // directory means nothing to DOS, while a host directory without write
  // permission could not take new files. Hidden, system and archive are
  // accepted and have no effect.
  if (S_ISDIR(info.st_mode)) return kDosOk;
  mode_t mode = info.st_mode & 07777;
  if (attributes & kAttrReadOnly) {
    mode &= ~mode_t{0222};
  } else if (is_read_only(info)) {
    mode |= S_IWUSR;
  }
  if (mode != (info.st_mode & 07777) && chmod(resolved.host.c_str(), mode) != 0) {
    return dos_error_of(errno);
  }
  return kDosOk;
}

int PosixFilesService::find_first(const char* pattern, uint16_t attribute_mask, uint8_t* block) {
  const SplitPath split = split_last(pattern);
  if (split.last.empty()) return kDosNoMoreFiles;
  const HostPath directory = resolve_dos_path(drives_, split.directory, Need::kExisting);
  if (directory.error != kDosOk) return kDosPathNotFound;
  struct stat info {};
  if (stat(directory.host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return kDosPathNotFound;
  std::vector<FoundEntry> entries;
  if (!list_matches(directory.host, directory.is_drive_root, split.last, attribute_mask, &entries)) {
    return kDosNoMoreFiles;
  }
  return searches_.first(std::move(entries), block);
}

int PosixFilesService::find_next(uint8_t* block) { return searches_.next(block); }

std::string PosixFilesService::host_path(const char* path) {
  const HostPath resolved = resolve_dos_path(drives_, *path ? path : ".", Need::kAnything);
  return resolved.error == kDosOk ? resolved.host : std::string();
}

}  // namespace host::posix_files_detail
