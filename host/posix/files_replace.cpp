// The POSIX files service: appending opens (the log) and whole-file
// replacement (the drop-file write-back); see files_service.h for the rest.
//
// Replacement never follows or truncates a name it did not make: the new
// file is made with O_EXCL under a fresh name beside the file that the path
// names once its symbolic links are followed, so a planted link cannot send
// the write anywhere else and the BBS's own copy behind a node's link is the
// one that gets the new contents. Until it is renamed, the new file's name
// is also kept where the signal handler can remove it (unfinished_replacement
// in posix_services.h), so a door cut short leaves nothing behind; what a
// door killed outright left is removed by the next replacement of the same
// file (files_leftovers.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/posix/files_attributes.h"
#include "host/posix/files_errors.h"
#include "host/posix/files_leftovers.h"
#include "host/posix/files_paths.h"
#include "host/posix/files_service.h"
#include "host/posix/posix_services.h"

namespace host {
namespace {

// Room for a temporary name as long as Linux allows a path.
char unfinished_path[PATH_MAX + 32] = {};

}  // namespace

void remove_unfinished_replacement() {
  if (unfinished_path[0] != '\0') ::unlink(unfinished_path);  // async-signal-safe
}

}  // namespace host

namespace host::posix_files_detail {
namespace {

void remember_unfinished(const std::string& path) {
  if (path.size() < sizeof unfinished_path) std::memcpy(unfinished_path, path.c_str(), path.size() + 1);
}

void forget_unfinished() { unfinished_path[0] = '\0'; }

// The owner and group go over when the process may give them (root, or a
// group it belongs to); the mode always does, so a drop file holding the
// caller's password stays as private as the BBS made it.
void copy_ownership(int fd, const struct stat& old) {
  if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Neither can be given away: the new file is the door's, with the old mode.
  }
  fchmod(fd, old.st_mode & 07777);
}

}  // namespace

int PosixFilesService::open_append(const char* path, int* handle) {
  if (handles_.full()) return note(kDosTooManyOpenFiles);
  const HostPath resolved = resolve_dos_path(drives_, path, Need::kParent);
  if (resolved.error != kDosOk) return note(resolved.error);
  int fd;
  do {
    fd = ::open(resolved.host.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return note(dos_error_of(errno));
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && is_read_only(info))) {
    ::close(fd);
    return note(kDosAccessDenied);
  }
  // A FIFO or device (a sysop's /dev/null) is written as it is, blocking.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return note(handles_.add(fd, kAccessWrite, handle));
}

int PosixFilesService::begin_replace(const char* path, int* handle) {
  if (handles_.full()) return note(kDosTooManyOpenFiles);
  const HostPath resolved = resolve_dos_path(drives_, path, Need::kExisting);
  if (resolved.error != kDosOk) return note(resolved.error);
  char* real = ::realpath(resolved.host.c_str(), nullptr);
  if (!real) return note(dos_error_of(errno));
  Replacement replacement;
  replacement.target = real;
  std::free(real);

  struct stat old {};
  if (stat(replacement.target.c_str(), &old) != 0) return note(dos_error_of(errno));
  if (!S_ISREG(old.st_mode)) return note(kDosAccessDenied);
  if (is_read_only(old)) return note(kDosAccessDenied);

  remove_abandoned_replacements(replacement.target);
  const size_t slash = replacement.target.rfind('/');
  replacement.temporary = replacement.target.substr(0, slash + 1) + "." +
                          replacement.target.substr(slash + 1) + ".XXXXXX";
  const int fd = mkostemp(replacement.temporary.data(), O_CLOEXEC);
  if (fd < 0) return note(dos_error_of(errno));
  remember_unfinished(replacement.temporary);
  replacement.hold_fd = hold_replacement(fd);
  copy_ownership(fd, old);
  if (const int error = handles_.add(fd, kAccessWrite, handle); error != kDosOk) {
    ::unlink(replacement.temporary.c_str());
    forget_unfinished();
    if (replacement.hold_fd >= 0) ::close(replacement.hold_fd);
    return note(error);
  }
  replacements_.emplace_back(*handle, std::move(replacement));
  return kDosOk;
}

int PosixFilesService::finish_replace(int handle, bool keep) {
  auto found = replacements_.begin();
  while (found != replacements_.end() && found->first != handle) ++found;
  if (found == replacements_.end()) return kDosInvalidHandle;
  const Replacement replacement = std::move(found->second);
  replacements_.erase(found);

  int result = kDosOk;
  if (OpenFile* file = handles_.find(handle); file && keep && fsync(file->fd) != 0) result = dos_error_of(errno);
  if (const int closed = handles_.close(handle); result == kDosOk) result = closed;
  if (keep && result == kDosOk && std::rename(replacement.temporary.c_str(), replacement.target.c_str()) != 0)
    result = dos_error_of(errno);
  if (!keep || result != kDosOk) ::unlink(replacement.temporary.c_str());
  forget_unfinished();
  // Renamed or removed: nothing is left for the lock to keep.
  if (replacement.hold_fd >= 0) ::close(replacement.hold_fd);
  return keep ? result : kDosOk;
}

}  // namespace host::posix_files_detail
