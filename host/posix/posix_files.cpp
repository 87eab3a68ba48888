// The POSIX files service: opening, creating, reading, writing and seeking
// (see files_service.h for the whole service).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/posix/files_attributes.h"
#include "host/posix/files_dos_time.h"
#include "host/posix/files_errors.h"
#include "host/posix/files_paths.h"
#include "host/posix/files_service.h"
#include "host/posix/files_sharing.h"
#include "host/posix/posix_services.h"

namespace host {

Files* posix_files() {
  static posix_files_detail::PosixFilesService service;
  return &service;
}

}  // namespace host

namespace host::posix_files_detail {
namespace {

// Close-on-exec keeps the door's files out of the programs it spawns; O_NOCTTY keeps an opened
// terminal from becoming the controlling one.
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY;

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The access and sharing fields are each compared with their highest accepted value; bits outside
// the two masks are not looked at.
bool access_is_valid(uint8_t mode) {
  return (mode & kAccessMask) <= kAccessReadWrite && (mode & kShareMask) <= kShareDenyNone;
}

}  // namespace

// Shared by open and create. Type and read-only state are checked by name first, the type again on
// the descriptor, then sharing, and only then is the file cut and a handle given out. Each refusal
// between the open and the handle closes fd.
int PosixFilesService::open_host(const std::string& host, uint8_t mode, bool truncate, int* handle) {
  // Asked before anything is touched: found out only at the end, a full table would refuse the
  // caller after the file had been truncated.
  if (handles_.full()) return note(kDosTooManyOpenFiles);
  const uint8_t access = mode & kAccessMask;
  const bool wants_write = access != kAccessRead;
  struct stat info {};
  if (stat(host.c_str(), &info) != 0) return note(dos_error_of(errno));
  if (S_ISDIR(info.st_mode)) return note(kDosAccessDenied);
  if (!S_ISREG(info.st_mode)) return note(kDosFileNotFound);
  // Tested here and not left to open(), which lets a privileged process write whatever the
  // permission bits say.
  if (wants_write && is_read_only(info)) return note(kDosAccessDenied);

  // A write-only open still asks for read access when it may, since the
  // sharing declarations are read locks. O_NONBLOCK keeps a name that turned
  // into a FIFO after the stat from holding the open; the type is checked
  // again on the descriptor.
  bool readable = access != kAccessWrite;
  int fd = open_retrying(host.c_str(), kOpenFlags | O_NONBLOCK | (access == kAccessRead ? O_RDONLY : O_RDWR));
  // The file may grant writing but not reading. The second try asks for writing alone, and
  // readable tells claim_sharing which kind of descriptor it gets.
  if (fd < 0 && access == kAccessWrite && errno == EACCES) {
    fd = open_retrying(host.c_str(), kOpenFlags | O_NONBLOCK | O_WRONLY);
    readable = false;
  } else if (access == kAccessWrite) {
    readable = fd >= 0;
  }
  if (fd < 0) return note(dos_error_of(errno));
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return note(S_ISDIR(info.st_mode) ? kDosAccessDenied : kDosFileNotFound);
  }
  // F_SETFL replaces the status flags as a set, so the present ones are read first and only
  // O_NONBLOCK is taken out.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);

  if (const int refused = claim_sharing(fd, sharing_claim_of(mode), readable); refused != kDosOk) {
    ::close(fd);
    return note(refused, kDosSharingViolation);
  }
  // Truncate only once the sharing check has let us in: a file that another
  // open denies writing to keeps its contents.
  if (truncate && ftruncate(fd, 0) != 0) {
    // Worked out before the close, which may overwrite errno.
    const int error = dos_error_of(errno);
    ::close(fd);
    return note(error);
  }
  return note(handles_.add(fd, access, handle));
}

int PosixFilesService::open(const char* path, uint8_t mode, int* handle) {
  if (!access_is_valid(mode)) return note(kDosInvalidAccess);
  const HostPath resolved = resolve_dos_path(drives_, path, Need::kExisting);
  if (resolved.error != kDosOk) return note(resolved.error);
  return open_host(resolved.host, mode, false, handle);
}

int PosixFilesService::create(const char* path, uint16_t attributes, bool must_be_new, int* handle) {
  constexpr uint8_t kCreateMode = kAccessReadWrite | kShareDenyNone;
  // Only the parent directory has to exist; resolved.exists then chooses between truncating the
  // old file and making a new one.
  const HostPath resolved = resolve_dos_path(drives_, path, Need::kParent);
  if (resolved.error != kDosOk) return note(resolved.error);
  if (resolved.exists) {
    if (must_be_new) return note(kDosFileExists);
    return open_host(resolved.host, kCreateMode, true, handle);
  }
  // Checked before the file is made, so that a refusal for want of a handle leaves no empty file
  // behind. The branch above gets the same check from open_host.
  if (handles_.full()) return note(kDosTooManyOpenFiles);
  // O_EXCL makes the call fail if the name has appeared since it was resolved, so success means
  // this file is new. The umask narrows 0666.
  const int fd = open_retrying(resolved.host.c_str(), kOpenFlags | O_RDWR | O_CREAT | O_EXCL, 0666);
  if (fd < 0) {
    if (errno != EEXIST) return note(dos_error_of(errno));
    // Someone made it in the meantime.
    if (must_be_new) return note(kDosFileExists);
    return open_host(resolved.host, kCreateMode, true, handle);
  }
  if (attributes & kAttrReadOnly) {
    // DOS makes the file read-only but leaves this handle writable.
    struct stat info {};
    // Permissions count when a file is opened, so fd stays writable while, for example, 0644
    // becomes 0444 for later opens.
    if (fstat(fd, &info) == 0) fchmod(fd, info.st_mode & ~mode_t{0222});
  }
  if (const int refused = claim_sharing(fd, sharing_claim_of(kCreateMode), true); refused != kDosOk) {
    ::close(fd);
    return note(refused, kDosSharingViolation);
  }
  return handles_.add(fd, kAccessReadWrite, handle);
}

int PosixFilesService::read(int handle, void* buffer, size_t count, size_t* done) {
  *done = 0;
  OpenFile* file = handles_.find(handle);
  if (!file) return kDosInvalidHandle;
  if (!file->can_read()) return kDosAccessDenied;
  ssize_t got;
  do {
    got = ::read(file->fd, buffer, count);
  } while (got < 0 && errno == EINTR);
  // End of file is not an error: read gives 0, and the caller sees kDosOk with nothing done.
  if (got < 0) return dos_error_of(errno);
  *done = static_cast<size_t>(got);
  return kDosOk;
}

int PosixFilesService::write(int handle, const void* buffer, size_t count, size_t* done) {
  *done = 0;
  OpenFile* file = handles_.find(handle);
  if (!file) return kDosInvalidHandle;
  if (!file->can_write()) return kDosAccessDenied;
  // Writing zero bytes sets the file's length to the current position, as on DOS: at position 100,
  // a file of 300 bytes is cut to 100 and one of 40 grows to 100.
  if (count == 0) {
    const off_t at = lseek(file->fd, 0, SEEK_CUR);
    if (at < 0 || ftruncate(file->fd, at) != 0) return dos_error_of(errno);
    return kDosOk;
  }
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  // One write may take only part of the data, so the loop goes on from *done, which is correct at
  // every return.
  while (*done < count) {
    const ssize_t put = ::write(file->fd, bytes + *done, count - *done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      // A full disk is a short write on DOS, not an error.
      if (errno == ENOSPC || errno == EFBIG) return kDosOk;
      // An error after some bytes went out is reported as a short write: if 1024 of 4096 were
      // written, the caller gets kDosOk and 1024. The error code is returned only when nothing was
      // written.
      return *done ? kDosOk : dos_error_of(errno);
    }
    *done += static_cast<size_t>(put);
  }
  return kDosOk;
}

int PosixFilesService::seek(int handle, int64_t offset, SeekFrom from, uint64_t* position) {
  OpenFile* file = handles_.find(handle);
  if (!file) return kDosInvalidHandle;
  // Indexed by the value of SeekFrom, so the order here must match the enumerators.
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  const auto index = static_cast<size_t>(from);
  // An enum cast from a raw number can hold more than 2; it is refused before it can index past
  // the table.
  if (index >= std::size(kWhence)) return kDosInvalidFunction;
  const off_t at = lseek(file->fd, static_cast<off_t>(offset), kWhence[index]);
  // lseek refuses a position before the start of the file, and the file position then stays where
  // it was.
  if (at < 0) return dos_error_of(errno, kDosInvalidFunction);
  if (position) *position = static_cast<uint64_t>(at);
  return kDosOk;
}

int PosixFilesService::close(int handle) { return handles_.close(handle); }

// Gives the time of last modification. On failure date and time are left unwritten.
int PosixFilesService::file_time(int handle, uint16_t* date, uint16_t* time) {
  OpenFile* file = handles_.find(handle);
  if (!file) return kDosInvalidHandle;
  struct stat info {};
  if (fstat(file->fd, &info) != 0) return dos_error_of(errno);
  const DosStamp stamp = dos_stamp_of(info.st_mtime);
  *date = stamp.date;
  *time = stamp.time;
  return kDosOk;
}

}  // namespace host::posix_files_detail
