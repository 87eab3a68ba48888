// The POSIX files service: drives, current directories and free space (see
// files_service.h for the whole service).
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstring>

#include "host/posix/files_paths.h"
#include "host/posix/files_service.h"
#include "host/posix/files_space.h"

namespace host::posix_files_detail {

bool PosixFilesService::drive_of_number(uint8_t number, uint8_t* drive) {
  if (number == 0) {
    *drive = drives_.current();
    return true;
  }
  if (number > kDriveCount) return false;
  *drive = static_cast<uint8_t>(number - 1);
  return drives_.root(*drive).has_value();
}

uint8_t PosixFilesService::current_drive() { return drives_.current(); }

int PosixFilesService::set_drive(uint8_t drive) { return drives_.select(drive); }

int PosixFilesService::current_directory(uint8_t number, char* buffer, size_t size) {
  if (size > 0) buffer[0] = '\0';
  uint8_t drive = 0;
  if (!drive_of_number(number, &drive)) return kDosInvalidDrive;
  const auto root = drives_.root(drive);
  const auto directory = drives_.working_directory(drive);
  if (!root || !directory) return kDosInvalidDrive;
  // A working directory outside its drive (moved there by other means than
  // this service) shows as the drive's root.
  std::string dos;
  if (is_inside(*directory, *root)) {
    dos = directory->substr(root->size());
    if (!dos.empty() && dos.front() == '/') dos.erase(0, 1);
    for (char& c : dos) {
      if (c == '/') c = '\\';
    }
  }
  if (dos.size() + 1 > size) return kDosInvalidFunction;  // never a cut path
  std::memcpy(buffer, dos.c_str(), dos.size() + 1);
  return kDosOk;
}

int PosixFilesService::change_directory(const char* path) {
  uint8_t drive = drives_.current();
  if (path[0] != '\0' && path[1] == ':') {
    const char letter = static_cast<char>(path[0] & ~0x20);
    if (letter < 'A' || letter > 'Z') return kDosPathNotFound;
    drive = static_cast<uint8_t>(letter - 'A');
  }
  const HostPath resolved = resolve_dos_path(drives_, path, Need::kExisting);
  if (resolved.error != kDosOk) return kDosPathNotFound;
  struct stat info {};
  if (stat(resolved.host.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return kDosPathNotFound;
  // With a drive letter of another drive, DOS changes that drive's directory
  // and leaves the current drive alone.
  return drives_.set_working_directory(drive, resolved.host);
}

int PosixFilesService::free_space(uint8_t number, DiskSpace* space) {
  uint8_t drive = 0;
  if (!drive_of_number(number, &drive)) return kDosInvalidDrive;
  const auto directory = drives_.working_directory(drive);
  if (!directory) return kDosInvalidDrive;
  struct statvfs volume {};
  if (statvfs(directory->c_str(), &volume) != 0) return kDosInvalidDrive;
  const uint64_t unit = volume.f_frsize ? volume.f_frsize : volume.f_bsize;
  *space = dos_disk_space(uint64_t{volume.f_bavail} * unit, uint64_t{volume.f_blocks} * unit);
  return kDosOk;
}

}  // namespace host::posix_files_detail
