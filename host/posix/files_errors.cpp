#include "host/posix/files_errors.h"

#include <cerrno>

namespace host::posix_files_detail {
namespace {

struct ErrnoMapping {
  int error_number;
  int dos_error;
};

// Missing or unusable directories are "path not found" (3), as DOS reports a
// bad directory part; a missing last name is "file not found" (2), which the
// path resolver decides itself because errno cannot tell the two apart.
constexpr ErrnoMapping kMappings[] = {
    {ENOENT, kDosFileNotFound},
    {ENOTDIR, kDosPathNotFound},
    {ENAMETOOLONG, kDosPathNotFound},
    {ELOOP, kDosPathNotFound},
    {EACCES, kDosAccessDenied},
    {EPERM, kDosAccessDenied},
    {EISDIR, kDosAccessDenied},
    {ETXTBSY, kDosAccessDenied},
    {EAGAIN, kDosAccessDenied},  // a conflicting lock
    {EROFS, kDosWriteProtected},
    {EMFILE, kDosTooManyOpenFiles},
    {ENFILE, kDosTooManyOpenFiles},
    {ENOMEM, kDosNotEnoughMemory},
    {EEXIST, kDosFileExists},
    {EBADF, kDosInvalidHandle},
    {EINVAL, kDosInvalidFunction},
    {ESPIPE, kDosInvalidFunction},
};

}  // namespace

int dos_error_of(int error_number, int otherwise) {
  for (const ErrnoMapping& m : kMappings) {
    if (m.error_number == error_number) return m.dos_error;
  }
  return otherwise;
}

}  // namespace host::posix_files_detail
