#include "host/posix/files_leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace host::posix_files_detail {
namespace {

// What mkostemp puts in place of its six Xs.
constexpr std::string_view kTemporaryLetters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kTemporaryLength = 6;

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes `name` in `directory` if it is a regular file that nobody holds.
bool remove_if_abandoned(int directory, const char* name) {
  const int fd = openat(directory, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = false;
  struct stat opened {}, named {};
  if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      fstatat(directory, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(opened, named)) {
    removed = unlinkat(directory, name, 0) == 0;
  }
  ::close(fd);
  return removed;
}

}  // namespace

bool is_replacement_name(std::string_view entry, std::string_view file_name) {
  const size_t fixed = 1 + file_name.size() + 1;
  if (file_name.empty() || entry.size() != fixed + kTemporaryLength) return false;
  if (entry[0] != '.' || entry.substr(1, file_name.size()) != file_name || entry[fixed - 1] != '.') return false;
  return entry.substr(fixed).find_first_not_of(kTemporaryLetters) == std::string_view::npos;
}

int remove_abandoned_replacements(const std::string& target) {
  const size_t slash = target.rfind('/');
  if (slash == std::string::npos) return 0;
  const std::string directory_path = slash == 0 ? "/" : target.substr(0, slash);
  const std::string file_name = target.substr(slash + 1);
  DIR* directory = opendir(directory_path.c_str());
  if (!directory) return 0;
  int removed = 0;
  while (const dirent* entry = readdir(directory)) {
    if (is_replacement_name(entry->d_name, file_name) && remove_if_abandoned(dirfd(directory), entry->d_name))
      ++removed;
  }
  closedir(directory);
  return removed;
}

int hold_replacement(int fd) {
  const int held = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (held < 0) return -1;
  if (flock(held, LOCK_EX | LOCK_NB) != 0) {
    ::close(held);
    return -1;
  }
  return held;
}

}  // namespace host::posix_files_detail
