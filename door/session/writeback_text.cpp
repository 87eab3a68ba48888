// Session end's write-back of the text drop file (DOOR.SYS, SFDOORS.DAT,
// CHAIN.TXT) by dropfile_kind.
//
// The new contents go to a file of their own beside the drop file, which
// is then renamed over it: a door killed in the middle, or a full disk,
// leaves the BBS its old file whole instead of a truncated one. Only when
// no such file can be made there is the drop file rewritten in place.
#include <cstring>

#include "door/base/control_block.h"
#include "door/base/library_state.h"
#include "door/session/dropfile.h"
#include "door/session/writeback_lines.h"
#include "host/files.h"
#include "host/host.h"
#include "host/stream.h"

namespace kestrix {
namespace {

constexpr size_t kTempPathSize = kFoundPathSize + 1;

// The drop file's own name with its last character turned into '~'
// (DOOR.SY~), in the same directory, so the rename never crosses a disk.
bool temp_path_for(const char* path, char* temp) {
  const size_t length = std::strlen(path);
  if (length == 0 || length >= kTempPathSize || directory_length(path) == length) return false;
  std::memcpy(temp, path, length + 1);
  temp[length - 1] = temp[length - 1] == '~' ? '$' : '~';
  return true;
}

// Writes the lines to a new file and puts it in the drop file's place.
// False when no new file could be made (nothing has changed then).
bool replace_drop_file(std::span<const writeback::LineOut> lines) {
  char temp[kTempPathSize];
  if (!temp_path_for(found_drop_file, temp)) return false;
  host::Stream out;
  if (out.open(temp, host::StreamOpen::kWrite, host::StreamMode::kText) != host::kDosOk) return false;
  bool written = writeback::write_lines(out, lines) && !out.failed();
  written = out.close() == host::kDosOk && written;
  if (!written || host::files().rename(temp, found_drop_file) != host::kDosOk) host::files().remove(temp);
  return true;
}

}  // namespace

void write_back_drop_file() {
  const std::span<const writeback::LineOut> lines = writeback::lines_for_kind(kx_control.dropfile_kind);
  if (lines.empty() || saved_lines == nullptr || found_drop_file[0] == '\0') return;
  if (replace_drop_file(lines)) return;
  host::Stream out;
  if (out.open(found_drop_file, host::StreamOpen::kWrite, host::StreamMode::kText) != host::kDosOk) return;
  writeback::write_lines(out, lines);
}

}  // namespace kestrix
