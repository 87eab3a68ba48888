/*
 * Maps DOS drive numbers to host directories and keeps a current directory for each drive. Only
 * the current drive's is real, being the process's working directory; the others are strings in
 * remembered_, which select swaps in and out around a chdir. Since root() reads the mapping
 * afresh, a remembered directory is checked with is_inside before it is used.
 */
#include "host/posix/files_drives.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

#include "host/files.h"

namespace host::posix_files_detail {
namespace {

std::string canonical(const char* directory) {
  // realpath resolves symbolic links, so that a root can be compared as a prefix with what getcwd
  // returns. It allocates the result with malloc, hence std::free as the deleter.
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(directory, nullptr), &std::free);
  if (resolved) return resolved.get();
  // A mapping to a directory that is not there (yet): keep it as written,
  // without trailing slashes, so that paths on the drive fail as "not found".
  std::string kept = directory;
  while (kept.size() > 1 && kept.back() == '/') kept.pop_back();
  return kept;
}

}  // namespace

std::string process_directory() {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer)) return buffer;
  return "/";
}

bool is_inside(const std::string& path, const std::string& root) {
  // The general test below would look for a slash at index 1 and so reject "/home" under "/".
  if (root == "/") return !path.empty() && path.front() == '/';
  if (path.compare(0, root.size(), root) != 0) return false;
  // The prefix must end at a component boundary: with root "/srv/bbs", "/srv/bbs/x" is inside and
  // "/srv/bbs2" is not.
  return path.size() == root.size() || path[root.size()] == '/';
}

std::optional<std::string> Drives::root(uint8_t drive) const {
  if (drive >= kDriveCount) return std::nullopt;
  const char variable[] = {'K', 'E', 'S', 'T', 'R', 'I', 'X', '_', 'D', 'R', 'I', 'V', 'E', '_',
                           static_cast<char>('A' + drive), '\0'};
  const char* mapped = std::getenv(variable);
  if (mapped && *mapped) return canonical(mapped);
  if (drive == kDriveC) return std::string("/");
  return std::nullopt;
}

uint8_t Drives::current() {
  const std::string here = process_directory();
  if (current_) {
    const auto root_now = root(*current_);
    if (root_now && is_inside(here, *root_now)) return *current_;
  }
  uint8_t best = kDriveC;
  size_t best_length = 0;
  for (uint8_t drive = 0; drive < kDriveCount; ++drive) {
    const auto drive_root = root(drive);
    if (!drive_root || !is_inside(here, *drive_root)) continue;
    // The strict comparison gives a tie to the lowest letter. With C: at "/" and D: at "/srv/bbs",
    // working in "/srv/bbs/doors" picks D:, 8 characters against 1.
    if (drive_root->size() > best_length) {
      best = drive;
      best_length = drive_root->size();
    }
  }
  current_ = best;
  return best;
}

int Drives::select(uint8_t drive) {
  const auto target_root = root(drive);
  if (!target_root) return kDosInvalidDrive;
  const uint8_t from = current();
  if (drive == from) return kDosOk;
  std::string target = remembered_[drive];
  if (target.empty() || !is_inside(target, *target_root)) target = *target_root;
  const std::string leaving = process_directory();
  if (chdir(target.c_str()) != 0 && chdir(target_root->c_str()) != 0) return kDosInvalidDrive;
  // The switch is recorded only after a chdir has succeeded, so a failed one leaves the process on
  // its old drive and directory. The old directory had to be read before the move.
  remembered_[from] = leaving;
  remembered_[drive].clear();
  current_ = drive;
  return kDosOk;
}

std::optional<std::string> Drives::working_directory(uint8_t drive) {
  const auto drive_root = root(drive);
  if (!drive_root) return std::nullopt;
  if (drive == current()) return process_directory();
  const std::string& remembered = remembered_[drive];
  if (!remembered.empty() && is_inside(remembered, *drive_root)) return remembered;
  return drive_root;
}

int Drives::set_working_directory(uint8_t drive, const std::string& host_directory) {
  if (drive != current()) {
    remembered_[drive] = host_directory;
    return kDosOk;
  }
  if (chdir(host_directory.c_str()) != 0) return kDosPathNotFound;
  return kDosOk;
}

}  // namespace host::posix_files_detail
