// Session end's write-back of the text drop file (DOOR.SYS, SFDOORS.DAT,
// CHAIN.TXT) by dropfile_kind.
//
// The new contents go to a new file beside the drop file, which is then
// renamed over it (the files service's replacement): a door killed in the
// middle, or a full disk, leaves the BBS its old file whole instead of a
// truncated one, a drop file that is a link to the BBS's copy updates that
// copy, and the new file keeps the old one's mode and owner. Only when no
// file can be made there (a directory the door may not write) is the drop
// file rewritten in place, and then its old bytes go back if the new ones
// do not fit. A write-back that fails is a problem for the sysop
// (host/notes.h), since the BBS will go on with what it gave the door.
#include <cstdio>
#include <string>

#include "door/base/library_state.h"
#include "door/session/dropfile.h"
#include "door/session/writeback_lines.h"
#include "host/files.h"
#include "host/host.h"
#include "host/notes.h"
#include "host/stream.h"
#include "kestrix/control.h"

namespace kestrix {
namespace {

// Drop files are a few hundred bytes; more than this is not one the door
// could put back.
constexpr size_t kMostOldBytes = 1 << 20;

// *begun tells whether a new file was made at all.
int replace_drop_file(std::span<const writeback::LineOut> lines, bool* begun) {
  int handle = -1;
  *begun = false;
  if (const int error = host::files().begin_replace(found_drop_file, &handle); error != host::kDosOk) return error;
  *begun = true;
  host::Stream out;
  out.adopt(handle, host::StreamOpen::kWrite, host::StreamMode::kText);
  const bool lines_written = writeback::write_lines(out, lines);
  const int flushed = out.release(&handle);
  const bool written = lines_written && flushed == host::kDosOk && !out.failed();
  const int finished = host::files().finish_replace(handle, written);
  if (!written) return flushed != host::kDosOk ? flushed : host::kDosAccessDenied;
  return finished;
}

std::string read_old_bytes() {
  std::string bytes;
  host::Stream in;
  if (in.open(found_drop_file, host::StreamOpen::kRead, host::StreamMode::kBinary) != host::kDosOk) return bytes;
  char chunk[4096];
  while (bytes.size() <= kMostOldBytes) {
    const size_t got = in.read(chunk, sizeof chunk);
    if (got == 0) break;
    bytes.append(chunk, got);
  }
  return bytes;
}

int rewrite_in_place(std::span<const writeback::LineOut> lines) {
  const std::string old_bytes = read_old_bytes();
  host::Stream out;
  if (const int error = out.open(found_drop_file, host::StreamOpen::kWrite, host::StreamMode::kText);
      error != host::kDosOk)
    return error;
  const bool lines_written = writeback::write_lines(out, lines);
  const int closed = out.close();
  if (lines_written && closed == host::kDosOk) return host::kDosOk;
  if (old_bytes.size() <= kMostOldBytes &&
      out.open(found_drop_file, host::StreamOpen::kWrite, host::StreamMode::kBinary) == host::kDosOk) {
    out.write(old_bytes.data(), old_bytes.size());
    out.close();
  }
  return closed != host::kDosOk ? closed : host::kDosAccessDenied;
}

const char* reason_of(int error) {
  switch (error) {
    case host::kDosWriteProtected:
      return "the file system is read-only";
    case host::kDosFileNotFound:
    case host::kDosPathNotFound:
      return "it is gone";
    default:
      return "the disk is full or refused it";
  }
}

void report_failure(int error) {
  char text[sizeof found_drop_file + 96];
  std::snprintf(text, sizeof text, "Drop file %s not written back: %s; the old one is left as it was", found_drop_file,
                reason_of(error));
  host::problem(text);
}

}  // namespace

void write_back_drop_file() {
  const std::span<const writeback::LineOut> lines = writeback::lines_for_kind(kx_control.dropfile_kind);
  if (lines.empty() || saved_lines == nullptr || found_drop_file[0] == '\0') return;
  bool begun = false;
  int error = replace_drop_file(lines, &begun);
  if (!begun && error == host::kDosAccessDenied) {
    // No new file may be made beside it: the old file itself may still take
    // the new lines.
    error = rewrite_in_place(lines);
  }
  if (error != host::kDosOk) report_failure(error);
}

}  // namespace kestrix
