// The one way the library asks whether a path exists or can be opened in a
// mode: the drop-file search and the program run's command search use it.
#include <cstring>

#include "door/plat/plat.h"
#include "door/util/kx_assert.h"
#include "host/files.h"
#include "host/host.h"
#include "host/stream.h"

namespace kestrix {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_root_directory(const char* path) {
  const size_t length = std::strlen(path);
  if (length == 1) return is_separator(path[0]);
  return length == 3 && path[1] == ':' && is_separator(path[2]);
}

// Attribute mask of the existence test: read-only, directory and archive
// entries match as well as plain files.
constexpr uint16_t kAccessTestAttributes = host::kAttrReadOnly | host::kAttrDirectory | host::kAttrArchive;

}  // namespace

int file_access_test(const char* path, int mode) {
  KX_ASSERT("plat", path != nullptr);
  if (is_root_directory(path)) {
    uint16_t attributes = 0;
    return mode == 0 && host::files().get_attributes(path, &attributes) == host::kDosOk ? 0 : -1;
  }
  uint8_t block[host::kFindBlockSize];
  if (kx_find_first(path, block, kAccessTestAttributes) != 0) return -1;
  if (mode == 0) return 0;
  host::StreamOpen how = host::StreamOpen::kReadWrite;
  if (mode == 2) how = host::StreamOpen::kAppend;
  if (mode == 4) how = host::StreamOpen::kRead;
  host::Stream file;
  return file.open(path, how, host::StreamMode::kBinary) == host::kDosOk ? 0 : -1;
}

}  // namespace kestrix
