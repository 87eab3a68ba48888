// Where a display file's screen content ends.
//
// Art editors append a SAUCE record to ANSI files: 128 bytes at the very
// end that begin with "SAUCE00", optionally preceded by a comment block
// ("COMNT" and 64 bytes a comment line), and the whole preceded by the
// Ctrl-Z that ends the text for DOS. The record is metadata; sent to a
// caller it would print as a line of garbage under the picture. The record
// is found from the end of the file, never from its FileSize field, which
// editors often get wrong. A file without a record may still end in the
// Ctrl-Z end-of-text mark, which is not screen content either; a Ctrl-Z
// anywhere else (an AVATAR count of 26, a glyph) is content and stays.

#include <cstring>

#include "door/base/base.h"
#include "door/term/display_internal.h"

namespace kestrix::display {
namespace {

constexpr int64_t kSauceSize = 128;
constexpr char kSauceId[] = "SAUCE00";
constexpr size_t kSauceIdLength = sizeof kSauceId - 1;
constexpr size_t kCommentCountOffset = 104;
constexpr char kCommentId[] = "COMNT";
constexpr size_t kCommentIdLength = sizeof kCommentId - 1;
constexpr int64_t kCommentLineSize = 64;

bool read_at(host::Stream& stream, int64_t offset, void* buffer, size_t size) {
  return stream.seek(offset, host::SeekFrom::kStart) == 0 && stream.read(buffer, size) == size;
}

int64_t file_size(host::Stream& stream) {
  if (stream.seek(0, host::SeekFrom::kEnd) != 0) return -1;
  return stream.tell();
}

// The start of the SAUCE record and its comment block; `size` when there
// is no record.
int64_t before_sauce(host::Stream& stream, int64_t size) {
  if (size < kSauceSize) return size;
  uint8_t record[kSauceSize];
  if (!read_at(stream, size - kSauceSize, record, sizeof record)) return size;
  if (std::memcmp(record, kSauceId, kSauceIdLength) != 0) return size;

  const int64_t record_start = size - kSauceSize;
  const int64_t comment_size =
      static_cast<int64_t>(kCommentIdLength) + kCommentLineSize * record[kCommentCountOffset];
  if (record[kCommentCountOffset] == 0 || comment_size > record_start) return record_start;
  char id[kCommentIdLength];
  if (read_at(stream, record_start - comment_size, id, sizeof id) &&
      std::memcmp(id, kCommentId, kCommentIdLength) == 0) {
    return record_start - comment_size;
  }
  // A comment count without its block: only the record goes.
  return record_start;
}

}  // namespace

int64_t content_end(host::Stream& stream) {
  const int64_t size = file_size(stream);
  if (size < 0) {
    stream.seek(0, host::SeekFrom::kStart);
    return INT64_MAX;  // cannot tell: read to the end
  }
  int64_t end = before_sauce(stream, size);
  uint8_t last = 0;
  if (end > 0 && read_at(stream, end - 1, &last, 1) && last == kCtrlZ) --end;
  stream.seek(0, host::SeekFrom::kStart);
  return end;
}

}  // namespace kestrix::display
