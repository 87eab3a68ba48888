// Where the checker finds its files (see file_places.h).
#include "app/file_places.h"

#include <string>

#include <kestrix/kestrix.h>

#include "app/caller_check.h"

namespace tarnwell {
namespace {

constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;

std::string config_directory;

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Absolute paths and drive paths name one place only.
bool is_relative(const char* path) {
  if (path[0] == '\0' || is_separator(path[0])) return false;
  return !(path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')));
}

// The path in the configuration's directory, or empty when there is no
// second place to try.
std::string beside_config(const char* path) {
  if (config_directory.empty() || !is_relative(path)) return {};
  return config_directory + path;
}

}  // namespace

void set_config_directory(const char* config_file) {
  const std::string name = config_file;
  const size_t end = name.find_last_of("/\\");
  config_directory = end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

int open_beside_config(kx_file** file, const char* path, uint8_t mode, uint8_t share) {
  const int error = open_with_retry(file, path, mode, share);
  if (error != kFileNotFound && error != kPathNotFound) return error;
  const std::string second = beside_config(path);
  return second.empty() ? error : open_with_retry(file, second.c_str(), mode, share);
}

bool show_beside_config(const char* name) {
  if (kx_show_file(name)) return true;
  const std::string second = beside_config(name);
  return !second.empty() && kx_show_file(second.c_str());
}

}  // namespace tarnwell
