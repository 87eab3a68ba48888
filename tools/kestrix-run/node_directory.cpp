/*
 * Makes the directory a call runs with, reads and writes small files in it, and clears it away
 * afterwards. make either takes the directory it is given or builds one under a fresh temporary
 * root, and only the second case sets root_. That member then decides both what temporary()
 * answers and whether the destructor removes anything. contents can be called repeatedly, each
 * time giving a new picture of the files to compare with an earlier one.
 */
#include "tools/kestrix-run/node_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kestrix_run {
namespace {

bool make_directories(const std::string& path, std::string* error) {
  // Starting at 1 skips the leading slash, and running up to path.size() includes the last part:
  // "/a/b" makes "/a", then "/a/b".
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
      *error = "cannot make the directory " + part + ": " + std::strerror(errno);
      return false;
    }
  }
  // EEXIST was let through above, but a plain file of that name gives it too, so the end result is
  // checked.
  struct stat info{};
  if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    *error = path + " is not a directory";
    return false;
  }
  return true;
}

// Whatever cannot go stays; the rest of the tree still goes.
int remove_entry(const char* path, const struct stat*, int, FTW*) {
  ::remove(path);
  return 0;
}

std::string absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char* here = getcwd(nullptr, 0);
  std::string full = here ? std::string(here) + "/" + path : path;
  std::free(here);
  return full;
}

}  // namespace

bool read_file(const std::string& path, std::string* bytes, size_t limit) {
  // A symbolic link as the last part of the path is refused, and the next check refuses whatever
  // is not a regular file.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat info{};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return false;
  }
  bytes->clear();
  char chunk[8192];
  for (ssize_t n; bytes->size() < limit && (n = read(fd, chunk, sizeof chunk)) > 0;)
    bytes->append(chunk, std::min(static_cast<size_t>(n), limit - bytes->size()));
  close(fd);
  return true;
}

bool write_file(const std::string& path, const std::string& bytes, std::string* error) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool written = fd >= 0;
  // write may take fewer bytes than offered, so the rest is offered again from where it stopped.
  for (size_t at = 0; written && at < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n <= 0) written = false;
    else at += static_cast<size_t>(n);
  }
  if (fd >= 0 && close(fd) != 0) written = false;
  if (!written) *error = "cannot write " + path + ": " + std::strerror(errno);
  return written;
}

NodeDirectory::~NodeDirectory() {
  // FTW_DEPTH visits entries before their directory, which must be empty to go; FTW_PHYS keeps the
  // walk from following links out of the tree.
  if (!root_.empty() && !keep_) nftw(root_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

bool NodeDirectory::make(const std::string& given, const std::string& relative, std::string* error) {
  if (!given.empty()) {
    path_ = absolute(given);
    while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
    return make_directories(path_, error);
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestrix-run.XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) {
    *error = "cannot make a temporary directory in " + pattern.substr(0, pattern.rfind('/')) + ": " +
             std::strerror(errno);
    return false;
  }
  root_ = absolute(buffer.data());
  path_ = root_ + "/" + relative;
  return make_directories(path_, error);
}

FileContents NodeDirectory::contents() const {
  FileContents files;
  DIR* dir = opendir(path_.c_str());
  if (!dir) return files;
  while (const dirent* entry = readdir(dir)) {
    std::string bytes;
    // Skipping names with a leading dot also skips "." and "..".
    if (entry->d_name[0] != '.' && read_file(path_ + "/" + entry->d_name, &bytes)) files[entry->d_name] = bytes;
  }
  closedir(dir);
  return files;
}

}  // namespace kestrix_run
