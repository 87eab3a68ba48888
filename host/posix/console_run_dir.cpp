/*
 * Chooses, checks and creates the per-user directory for the console sockets, and converts between
 * node numbers and socket file names. run_directory_usable() only inspects a directory, while
 * prepare_run_directory() makes it or tightens its mode. Both look with lstat(), so a symbolic
 * link is refused even when it points to a directory.
 */
#include "host/posix/console_run_dir.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace host {
namespace {

constexpr mode_t kPrivate = 0700;
constexpr char kSocketPrefix[] = "node";
constexpr char kSocketSuffix[] = ".sock";
constexpr int kMostNode = 65535;

// An unset, empty or relative value is passed over; a relative one would depend on the working
// directory.
bool absolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string without_trailing_slash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::vector<std::string> console_run_directories(const char* xdg_runtime_dir, const char* tmpdir, uid_t uid) {
  std::vector<std::string> directories;
  // Skips repeats: with tmpdir "/tmp/" and uid 1000, the last two candidates are both
  // /tmp/kestrix-1000.
  const auto add = [&](const std::string& path) {
    if (std::find(directories.begin(), directories.end(), path) == directories.end()) directories.push_back(path);
  };
  if (absolute(xdg_runtime_dir)) add(without_trailing_slash(xdg_runtime_dir) + "/kestrix");
  const std::string own = "/kestrix-" + std::to_string(uid);
  if (absolute(tmpdir)) add(without_trailing_slash(tmpdir) + own);
  add("/tmp" + own);
  return directories;
}

bool run_directory_usable(const std::string& path, uid_t uid) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) return false;
  // The mask 077 covers every group and other permission, so 0700 passes and 0750 does not.
  return S_ISDIR(status.st_mode) && status.st_uid == uid && (status.st_mode & 077) == 0;
}

bool prepare_run_directory(const std::string& path, uid_t uid, std::string* error) {
  // An existing entry is no failure yet; the checks below decide whether it will do.
  if (mkdir(path.c_str(), kPrivate) != 0 && errno != EEXIST) {
    *error = "cannot make " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) {
    *error = "cannot look at " + path + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(status.st_mode)) {
    *error = path + " is not a directory";
    return false;
  }
  if (status.st_uid != uid) {
    *error = path + " belongs to another user";
    return false;
  }
  // Comes after the type and owner checks, so the mode is changed only on the user's own
  // directory, from 0755 to 0700 for example.
  if ((status.st_mode & 077) != 0 && chmod(path.c_str(), kPrivate) != 0) {
    *error = "cannot close " + path + " to other users: " + std::strerror(errno);
    return false;
  }
  return true;
}

std::string node_socket_path(const std::string& directory, int node) {
  return directory + "/" + kSocketPrefix + std::to_string(node) + kSocketSuffix;
}

int node_of_socket_name(const std::string& name) {
  const size_t prefix = sizeof kSocketPrefix - 1;
  const size_t suffix = sizeof kSocketSuffix - 1;
  // Requiring more than prefix plus suffix leaves at least one character, which the digits[0] test
  // below relies on.
  if (name.size() <= prefix + suffix || name.compare(0, prefix, kSocketPrefix) != 0 ||
      name.compare(name.size() - suffix, suffix, kSocketSuffix) != 0)
    return 0;
  const std::string digits = name.substr(prefix, name.size() - prefix - suffix);
  // Five digits cannot overflow the int. Refusing a leading zero gives each node one spelling:
  // node12.sock is 12, node012.sock is 0, meaning no node.
  if (digits.size() > 5 || digits[0] == '0') return 0;
  int node = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    node = node * 10 + (c - '0');
  }
  // Numbers from 65536 to 99999 get past the digit limit and are turned away here.
  return node <= kMostNode ? node : 0;
}

}  // namespace host
