#include "host/posix/files_paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <vector>

#include "host/files.h"

namespace host::posix_files_detail {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::vector<std::string_view> split_components(std::string_view text, bool host_form) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    const bool at_end = i == text.size();
    if (at_end || (host_form ? text[i] == '/' : is_separator(text[i]))) {
      if (i > start) parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

struct Lookup {
  int error = kDosOk;
  std::string actual;  // the name as the directory holds it
  bool exists = false;
};

Lookup look_up(const std::string& directory, std::string_view name) {
  Lookup result;
  result.actual = std::string(name);
  if (name.size() > NAME_MAX) {
    result.error = kDosPathNotFound;
    return result;
  }
  const std::string path = join_host(directory, name);
  if (path.size() >= PATH_MAX) {
    result.error = kDosPathNotFound;
    return result;
  }
  struct stat info {};
  if (lstat(path.c_str(), &info) == 0) {
    result.exists = true;
    return result;
  }
  if (errno != ENOENT) {  // the directory cannot be searched, or is no directory
    result.error = kDosPathNotFound;
    return result;
  }
  DIR* listing = opendir(directory.c_str());
  if (!listing) {
    // The directory itself is missing (a drive mapped to a directory that is
    // not there); one that exists but cannot be listed just has no other name.
    if (errno == ENOENT || errno == ENOTDIR) result.error = kDosPathNotFound;
    return result;
  }
  std::optional<std::string> best;
  while (const dirent* entry = readdir(listing)) {
    if (!equal_ignoring_case(entry->d_name, name)) continue;
    if (!best || std::strcmp(entry->d_name, best->c_str()) < 0) best = entry->d_name;
  }
  closedir(listing);
  if (best) {
    result.actual = *best;
    result.exists = true;
  }
  return result;
}

bool is_directory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

std::string join_host(const std::string& directory, std::string_view name) {
  std::string joined = directory;
  if (joined.empty() || joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

HostPath resolve_dos_path(Drives& drives, std::string_view dos_path, Need need) {
  HostPath out;
  if (dos_path.empty()) {
    out.error = kDosPathNotFound;
    return out;
  }
  uint8_t drive = 0;
  // A path that starts with '/' and names no drive is the host's own
  // absolute path (what a sysop on Linux writes), whatever drive is current;
  // '\' at the start keeps DOS's meaning, the current drive's root.
  const bool host_absolute = dos_path.front() == '/';
  if (dos_path.size() >= 2 && dos_path[1] == ':') {
    const char letter = upper(dos_path[0]);
    if (letter < 'A' || letter > 'Z') {
      out.error = kDosPathNotFound;
      return out;
    }
    drive = static_cast<uint8_t>(letter - 'A');
    dos_path.remove_prefix(2);
  } else {
    drive = drives.current();
  }
  const auto drive_root = drives.root(drive);
  if (!drive_root) {
    out.error = kDosPathNotFound;
    return out;
  }

  // The walk keeps the path as a root plus components so that ".." stops at
  // the root. A working directory outside its drive (moved there by some
  // other means) serves as its own root.
  std::string root = host_absolute ? std::string("/") : *drive_root;
  std::vector<std::string> parts;
  if (dos_path.empty() || !is_separator(dos_path.front())) {
    const std::string start = drives.working_directory(drive).value_or(root);
    if (is_inside(start, root)) {
      for (std::string_view part : split_components(std::string_view(start).substr(root.size()), true)) {
        parts.emplace_back(part);
      }
    } else {
      root = start;
    }
  }
  auto current_directory = [&] {
    std::string path = root;
    for (const std::string& part : parts) path = join_host(path, part);
    return path;
  };

  const std::vector<std::string_view> components = split_components(dos_path, false);
  out.exists = true;  // a path of no names is the directory it starts from
  bool missing = false;
  for (size_t i = 0; i < components.size(); ++i) {
    const std::string_view name = components[i];
    const bool last = i + 1 == components.size();
    if (name == ".") continue;
    if (name == "..") {
      if (parts.empty()) {
        out.error = kDosPathNotFound;
        return out;
      }
      parts.pop_back();
      continue;
    }
    if (missing) {  // only with Need::kAnything: keep the rest as written
      parts.emplace_back(name);
      continue;
    }
    const std::string directory = current_directory();
    Lookup found = look_up(directory, name);
    if (found.error != kDosOk) {
      out.error = found.error;
      return out;
    }
    if (last) {
      out.exists = found.exists;
      parts.push_back(std::move(found.actual));
      break;
    }
    if (!found.exists || !is_directory(join_host(directory, found.actual))) {
      if (need != Need::kAnything) {
        out.error = kDosPathNotFound;
        return out;
      }
      missing = true;
    }
    parts.push_back(std::move(found.actual));
  }
  if (missing) out.exists = false;
  if (!out.exists && need == Need::kExisting) {
    out.error = kDosFileNotFound;
    return out;
  }
  out.host = current_directory();
  if (out.host.size() >= PATH_MAX) {
    out.error = kDosPathNotFound;
    return out;
  }
  out.is_drive_root = parts.empty() && root == *drive_root;
  return out;
}

SplitPath split_last(std::string_view dos_path) {
  SplitPath split;
  const size_t separator = dos_path.find_last_of("\\/");
  if (separator != std::string_view::npos) {
    split.directory = std::string(dos_path.substr(0, separator + 1));
    split.last = std::string(dos_path.substr(separator + 1));
  } else if (dos_path.size() >= 2 && dos_path[1] == ':') {
    split.directory = std::string(dos_path.substr(0, 2));
    split.last = std::string(dos_path.substr(2));
  } else {
    split.directory = ".";
    split.last = std::string(dos_path);
  }
  return split;
}

}  // namespace host::posix_files_detail
