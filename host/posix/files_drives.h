// DOS drives over host directories, and each drive's current directory.
//
// Drive X: is the directory that KESTRIX_DRIVE_X names (read at each use, so
// a change to the environment takes effect at once); C: is "/" unless
// mapped; other unmapped drives do not exist. The process's working
// directory is the current directory of the current drive. As DOS does, each
// other drive remembers its own current directory, so that switching drives
// and back returns to where the door was.
//
// The current drive is the one last selected, as long as the working
// directory still lies inside it; otherwise (at first use, or after
// something moved the working directory elsewhere) it is the mapped drive
// whose directory is the longest prefix of the working directory, else C:.
// Drives are numbered 0 = A ... 25 = Z.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace host::posix_files_detail {

constexpr uint8_t kDriveCount = 26;
constexpr uint8_t kDriveC = 2;

class Drives {
 public:
  // The host directory of `drive`, canonical when it exists; none when the
  // drive does not exist.
  std::optional<std::string> root(uint8_t drive) const;

  uint8_t current();
  // 0Eh. kDosInvalidDrive for a drive that does not exist or whose
  // directory cannot be entered.
  int select(uint8_t drive);

  // The host directory that relative paths on `drive` start from.
  std::optional<std::string> working_directory(uint8_t drive);
  // Makes `host_directory` (an existing directory inside the drive) the
  // drive's current directory: the process's working directory for the
  // current drive, a remembered one for any other.
  int set_working_directory(uint8_t drive, const std::string& host_directory);

 private:
  std::optional<uint8_t> current_;
  // Host directories of drives other than the current one; empty = root.
  std::array<std::string, kDriveCount> remembered_;
};

// The process's working directory; "/" when it cannot be had.
std::string process_directory();
// True when `path` is `root` or lies beneath it (both canonical host paths).
bool is_inside(const std::string& path, const std::string& root);

}  // namespace host::posix_files_detail
