// Paths and length-prefixed strings for the drop files.
//
// join_dir_and_name builds the candidate paths of the search and the paths
// of EXITINFO.BBS and its companion; the prefixed-string pair converts the
// strings of the binary records. The file test the search uses,
// file_access_test, is the platform module's.
#include <cstring>

#include "door/base/library_state.h"
#include "door/plat/plat.h"
#include "door/session/dropfile.h"
#include "door/util/kx_assert.h"
#include "host/files.h"
#include "host/host.h"
#include "host/stream.h"

namespace kestrix {
namespace {

// Room for every path the search can hand on: found_drop_file holds the
// same. A join that does not fit names nothing (an empty path) rather than
// a cut-short path that could name some other file.
char joined_path[kFoundPathSize];

bool is_separator(char c) { return c == '\\' || c == '/'; }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

char* join_dir_and_name(const char* dir, const char* name) {
  KX_ASSERT("dropfile", dir != nullptr);
  KX_ASSERT("dropfile", name != nullptr);
  const size_t dir_length = std::strlen(dir);
  const size_t name_length = std::strlen(name);
  const bool needs_separator = dir_length > 0 && !is_separator(dir[dir_length - 1]);
  const size_t total = dir_length + (needs_separator ? 1 : 0) + name_length;
  if (total >= sizeof joined_path) {
    joined_path[0] = '\0';
    return joined_path;
  }
  std::memcpy(joined_path, dir, dir_length);
  size_t at = dir_length;
  if (needs_separator) joined_path[at++] = '\\';
  std::memcpy(joined_path + at, name, name_length + 1);
  return joined_path;
}

bool name_ends_with(const char* path, const char* name) {
  KX_ASSERT("dropfile", path != nullptr);
  KX_ASSERT("dropfile", name != nullptr);
  const size_t path_length = std::strlen(path);
  const size_t name_length = std::strlen(name);
  if (name_length > path_length) return false;
  const char* tail = path + path_length - name_length;
  for (size_t i = 0; i < name_length; ++i)
    if (upper(tail[i]) != upper(name[i])) return false;
  return true;
}

size_t directory_length(const char* path) {
  KX_ASSERT("dropfile", path != nullptr);
  size_t length = 0;
  for (size_t i = 0; path[i] != '\0'; ++i)
    if (is_separator(path[i]) || path[i] == ':') length = i + 1;
  return length;
}

void prefixed_to_cstr(char* destination, const uint8_t* source, size_t capacity) {
  KX_ASSERT("dropfile", destination != nullptr);
  KX_ASSERT("dropfile", source != nullptr);
  const size_t length = source[0];
  if (length > capacity) {
    destination[0] = '\0';
    return;
  }
  std::memcpy(destination, source + 1, length);
  destination[length] = '\0';
}

void cstr_to_prefixed(uint8_t* destination, size_t capacity, const char* source) {
  KX_ASSERT("dropfile", destination != nullptr);
  KX_ASSERT("dropfile", source != nullptr);
  KX_ASSERT("dropfile", capacity <= 255);
  const size_t length = strnlen(source, capacity);
  destination[0] = static_cast<uint8_t>(length);
  std::memcpy(destination + 1, source, length);
}

}  // namespace kestrix
