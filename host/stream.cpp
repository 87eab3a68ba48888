/*
 * Buffers DOS file access through files(), with one buffer that serves either reading or writing
 * at a time. While reading, begin_ to end_ is the part read ahead but not yet taken; while
 * writing_ is set, 0 to end_ is what still has to reach the file. prepare_read() and
 * prepare_write() switch between the two, so they run before the buffer is used. Text mode drops
 * carriage returns and ends at Ctrl-Z on the way in, and turns a line feed into CR LF on the way
 * out.
 */
#include "host/stream.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "host/host.h"

namespace host {
namespace {

constexpr unsigned char kCtrlZ = 0x1A;

}  // namespace

Stream::~Stream() { close(); }

// The assignment closes this stream first, so the members' initial values must already describe a
// closed stream with no buffer.
Stream::Stream(Stream&& other) noexcept { *this = std::move(other); }

Stream& Stream::operator=(Stream&& other) noexcept {
  if (this == &other) return *this;
  close();
  handle_ = other.handle_;
  how_ = other.how_;
  mode_ = other.mode_;
  at_end_ = other.at_end_;
  failed_ = other.failed_;
  saw_ctrl_z_ = other.saw_ctrl_z_;
  buffer_ = other.buffer_;
  begin_ = other.begin_;
  end_ = other.end_;
  writing_ = other.writing_;
  // With no handle and no buffer left, the other stream's destructor neither closes the file nor
  // frees the buffer that now belong here.
  other.handle_ = -1;
  other.buffer_ = nullptr;
  other.reset_state();
  return *this;
}

void Stream::reset_state() {
  at_end_ = false;
  failed_ = false;
  saw_ctrl_z_ = false;
  begin_ = 0;
  end_ = 0;
  writing_ = false;
}

// Allocates on first need and keeps the buffer until close(). Failure gives false, not an
// exception.
bool Stream::ensure_buffer() {
  if (!buffer_) buffer_ = new (std::nothrow) unsigned char[kBufferSize];
  return buffer_ != nullptr;
}

int Stream::open(const char* path, StreamOpen how, StreamMode mode, uint8_t share) {
  close();
  // Stray bits in share could otherwise change the access mode it is combined with.
  share &= kShareMask;
  Files& service = files();
  int handle = -1;
  int error = kDosOk;
  switch (how) {
    case StreamOpen::kRead:
      error = service.open(path, kAccessRead | share, &handle);
      break;
    case StreamOpen::kReadWrite:
      error = service.open(path, kAccessReadWrite | share, &handle);
      break;
    case StreamOpen::kWrite:
    case StreamOpen::kAppend:
      // An existing file is opened and not created anew; create() runs only when the file is not
      // found. Nothing moves to the end for kAppend here, because flush_writes() does that before
      // each write.
      error = service.open(path, kAccessWrite | share, &handle);
      if (error == kDosFileNotFound) {
        error = service.create(path, 0, false, &handle);
      } else if (error == kDosOk && how == StreamOpen::kWrite) {
        const unsigned char none = 0;
        size_t done = 0;
        error = service.write(handle, &none, 0, &done);  // a write of 0 bytes truncates
        if (error != kDosOk) service.close(handle);
      }
      break;
  }
  if (error != kDosOk) return error;
  adopt(handle, how, mode);
  if (!ensure_buffer()) {
    close();
    return kDosNotEnoughMemory;
  }
  return kDosOk;
}

// Takes ownership of the handle. Whatever the stream held is closed first, so the handle passed in
// must not be the one it already holds.
void Stream::adopt(int handle, StreamOpen how, StreamMode mode) {
  close();
  handle_ = handle;
  how_ = how;
  mode_ = mode;
  reset_state();
}

int Stream::release(int* handle) {
  const int error = handle_ >= 0 ? flush_writes() : kDosOk;
  *handle = handle_;
  // Clearing the handle first makes close() free the buffer but leave the file open for the
  // caller, who now owns it, even when the flush reported an error.
  handle_ = -1;
  close();
  return error;
}

int Stream::close() {
  int error = kDosOk;
  if (handle_ >= 0) {
    // Pending bytes must go out while the handle is still open. The file is closed even if that
    // fails, and the first error is the one returned.
    error = flush_writes();
    const int closed = files().close(handle_);
    if (error == kDosOk) error = closed;
    handle_ = -1;
  }
  delete[] buffer_;
  buffer_ = nullptr;
  reset_state();
  return error;
}

// Reading.

int Stream::fill() {
  // Overwrites the buffer from its start, so callers come here only once begin_ has reached end_.
  // End of file is not an error: it returns kDosOk with end_ at 0, which is why callers test both.
  begin_ = end_ = 0;
  if (!ensure_buffer()) {
    failed_ = true;
    return kDosNotEnoughMemory;
  }
  size_t done = 0;
  const int error = files().read(handle_, buffer_, kBufferSize, &done);
  if (error != kDosOk) {
    failed_ = true;
    return error;
  }
  end_ = done;
  if (done == 0) at_end_ = true;
  return kDosOk;
}

bool Stream::prepare_read() {
  if (handle_ < 0) return false;
  if (writing_) {
    // A flush leaves begin_ and end_ both at 0, so the next read starts with a fresh fill at the
    // file position just after the written bytes.
    if (flush_writes() != kDosOk) return false;
    writing_ = false;
  }
  return true;
}

int Stream::next_byte() {
  for (;;) {
    // Once Ctrl-Z has been met, reading stays ended until seek() or a reset clears the flag, even
    // if more bytes are buffered.
    if (saw_ctrl_z_) return -1;
    if (begin_ == end_ && (fill() != kDosOk || end_ == 0)) return -1;
    const unsigned char c = buffer_[begin_];
    if (mode_ == StreamMode::kText) {
      if (c == kCtrlZ) {
        // Left unread, so that tell() reports the position of the Ctrl-Z.
        saw_ctrl_z_ = true;
        at_end_ = true;
        return -1;
      }
      if (c == '\r') {
        ++begin_;
        continue;
      }
    }
    ++begin_;
    return c;
  }
}

size_t Stream::read(void* buffer, size_t size) {
  if (!prepare_read()) return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  size_t stored = 0;
  if (mode_ == StreamMode::kBinary) {
    while (stored < size) {
      // Buffered bytes must be used up before reading directly, or the caller would get data out
      // of order.
      if (begin_ == end_) {
        // A large read goes straight to the caller's buffer.
        if (size - stored >= kBufferSize) {
          size_t done = 0;
          if (files().read(handle_, out + stored, size - stored, &done) != kDosOk) {
            failed_ = true;
            break;
          }
          if (done == 0) {
            at_end_ = true;
            break;
          }
          stored += done;
          continue;
        }
        if (fill() != kDosOk || end_ == 0) break;
      }
      const size_t run = std::min(size - stored, end_ - begin_);
      std::memcpy(out + stored, buffer_ + begin_, run);
      begin_ += run;
      stored += run;
    }
    return stored;
  }
  while (stored < size) {
    const int c = next_byte();
    if (c < 0) break;
    out[stored++] = static_cast<unsigned char>(c);
  }
  return stored;
}

// End of file, a failed read and a stream that is not open all give -1; at_end_ and failed_ tell
// the first two apart.
int Stream::get_char() {
  if (!prepare_read()) return -1;
  return next_byte();
}

namespace {

constexpr uint64_t kEachByte = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

// The high bit of each byte of `word` that equals `byte`. Borrows can mark
// bytes above the first match too, but the lowest mark is always exact.
constexpr uint64_t bytes_equal(uint64_t word, unsigned char byte) {
  // Matching bytes become 0 in x, and subtracting 1 then sets their high bit. Looking for 0x0A, a
  // byte 0x0A gives 0x00 - 0x01 = 0xFF and is marked; a 0x0B just above it gives 0x01 - 0x01 less
  // the borrow, also 0xFF, and is marked falsely.
  const uint64_t x = word ^ (kEachByte * byte);
  return (x - kEachByte) & ~x & kHighBits;
}

// The index of the first byte of p[0..n) that ends a run of plain line
// text, or n: the line feed always; in text mode also the carriage return
// (dropped) and Ctrl-Z (the end of the file). Sixteen bytes at a time where
// the processor has SSE2, else eight: lists of a hundred thousand entries
// are read this way. In binary mode only the line feed stops a run, and the
// C library's memchr, tuned for the processor at hand, finds it fastest
// (display files are read so).
inline __attribute__((always_inline)) size_t find_line_stop(const unsigned char* p, size_t n, bool text) {
  if (!text) {
    const void* line_feed = std::memchr(p, '\n', n);
    return line_feed != nullptr ? static_cast<size_t>(static_cast<const unsigned char*>(line_feed) - p) : n;
  }
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i line_feed = _mm_set1_epi8('\n');
  const __m128i carriage_return = _mm_set1_epi8(text ? '\r' : '\n');
  const __m128i ctrl_z = _mm_set1_epi8(static_cast<char>(text ? kCtrlZ : '\n'));
  for (; i + 16 <= n; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(chunk, line_feed),
                                       _mm_or_si128(_mm_cmpeq_epi8(chunk, carriage_return),
                                                    _mm_cmpeq_epi8(chunk, ctrl_z)));
    // The mask has one bit per byte, lowest for the first byte, so counting trailing zeros gives
    // the index within the chunk.
    if (const int mask = _mm_movemask_epi8(stops)) return i + static_cast<size_t>(__builtin_ctz(mask));
  }
#endif
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, sizeof word);
    uint64_t stops = bytes_equal(word, '\n');
    // A false mark lies above a true one from the same search, so the lowest mark of the combined
    // word is still exact.
    if (text) stops |= bytes_equal(word, '\r') | bytes_equal(word, kCtrlZ);
    // The mark is bit 7 of its byte: a match in byte 2 sets bit 23, and 23 / 8 gives 2. This
    // relies on the first byte in memory being the lowest in the word.
    if (stops) return i + static_cast<size_t>(__builtin_ctzll(stops)) / 8;
  }
  for (; i < n; ++i) {
    const unsigned char c = p[i];
    if (c == '\n' || (text && (c == '\r' || c == kCtrlZ))) return i;
  }
  return n;
}

}  // namespace

// Hands out lines without copying them, as views into the buffer without their line ending. True
// means that visit asked to stop. False means the next line cannot be taken this way (cut off by
// the buffer's end, too long, or stopped by a lone carriage return or Ctrl-Z) or that there is no
// more input; an untaken line stays whole for read_line().
bool Stream::take_buffered_lines(size_t max_length, bool (*visit)(std::string_view line, void* context),
                                 void* context) {
  if (!prepare_read()) return false;
  const bool text = mode_ == StreamMode::kText;
  for (;;) {
    if (saw_ctrl_z_) return false;
    // A refill overwrites the buffer, so views from earlier visits are no longer valid after this.
    if (begin_ == end_ && (fill() != kDosOk || end_ == 0)) return false;
    const unsigned char* start = buffer_ + begin_;
    // The extra byte is for the line ending. With max_length 80, 80 characters and a line feed
    // fit, but before CR LF only 79 do.
    const size_t available = std::min(end_ - begin_, max_length + 1);
    const size_t run = find_line_stop(start, available, text);
    if (run == available) return false;
    const size_t ending = start[run] == '\n'                                              ? 1
                          : start[run] == '\r' && run + 1 < available && start[run + 1] == '\n' ? 2
                                                                                             : 0;
    if (!ending) return false;
    // The line counts as taken before visit sees it, so stopping there does not deliver it again.
    begin_ += run + ending;
    if (visit(std::string_view(reinterpret_cast<const char*>(start), run), context)) return true;
  }
}

// The view points into the buffer and holds only until the stream is next used. When the result is
// false, *line is left as it was.
bool Stream::take_buffered_line(std::string_view* line, size_t max_length) {
  return take_buffered_lines(
      max_length,
      [](std::string_view taken, void* context) {
        *static_cast<std::string_view*>(context) = taken;
        return true;
      },
      line);
}

// Copies runs of plain text straight out of the buffer: lists of a hundred
// thousand entries are read line by line, so this is the hot path.
bool Stream::read_line(char* buffer, size_t size, size_t* length) {
  // One character and the terminating zero are the least that fits; a smaller buffer is refused
  // untouched.
  if (size < 2 || !prepare_read()) return false;
  const bool text = mode_ == StreamMode::kText;
  const size_t room = size - 1;
  // The usual case first: the whole line, LF or CR LF included, is in the
  // buffer and holds no other carriage return.
  if (!saw_ctrl_z_ && begin_ < end_) {
    const unsigned char* start = buffer_ + begin_;
    const size_t available = std::min(end_ - begin_, room);
    const size_t run = find_line_stop(start, available, text);
    if (run < available) {
      const size_t ending = start[run] == '\n'                                           ? 1
                            : start[run] == '\r' && run + 1 < available && start[run + 1] == '\n' ? 2
                                                                                               : 0;
      if (ending) {
        // Since run is below available, and so below room, the line feed and the zero always fit:
        // with size 10, room is 9, run at most 8, and the zero lands at index 9 at the latest.
        std::memcpy(buffer, start, run);
        buffer[run] = '\n';
        buffer[run + 1] = '\0';
        begin_ += run + ending;
        if (length) *length = run + 1;
        return true;
      }
    }
  }
  // Handles what the quick path left: lines that cross a refill, are longer than the room, contain
  // lone carriage returns or meet Ctrl-Z or the end of the file.
  size_t stored = 0;
  while (stored < room && !saw_ctrl_z_) {
    if (begin_ == end_ && (fill() != kDosOk || end_ == 0)) break;
    const unsigned char* start = buffer_ + begin_;
    const size_t available = std::min(end_ - begin_, room - stored);
    const size_t run = find_line_stop(start, available, text);
    std::memcpy(buffer + stored, start, run);
    stored += run;
    begin_ += run;
    // Either the buffer is used up or the room is full; the loop's conditions decide between
    // refilling and ending.
    if (run == available) continue;
    const unsigned char stop = start[run];
    if (stop == '\r') {
      // A carriage return that is the last byte in view is dropped alone; its line feed is then
      // found at the start of the next pass.
      ++begin_;
      // The usual line end, CR LF, in one go.
      if (run + 1 < available && start[run + 1] == '\n') {
        ++begin_;
        buffer[stored++] = '\n';
        break;
      }
    } else if (stop == '\n') {
      ++begin_;
      buffer[stored++] = '\n';
      break;
    } else {
      // Ctrl-Z: left unread, so that tell() reports its position.
      saw_ctrl_z_ = true;
      at_end_ = true;
    }
  }
  buffer[stored] = '\0';
  if (length) *length = stored;
  // A line that was too long, or a last line without an ending, comes back true but without a line
  // feed; the rest of a long line follows on the next call.
  return stored > 0;
}

// Writing.

bool Stream::prepare_write() {
  if (handle_ < 0 || !ensure_buffer()) {
    failed_ = true;
    return false;
  }
  if (writing_) return true;
  if (end_ > begin_) {
    // Put the file position back where the caller is, before the read-ahead.
    const auto ahead = static_cast<int64_t>(end_ - begin_);
    uint64_t position = 0;
    // If 512 bytes were read ahead and the caller took 100, the file stands 412 bytes too far, so
    // it moves back by 412 before anything is written.
    if (files().seek(handle_, -ahead, SeekFrom::kCurrent, &position) != kDosOk) {
      failed_ = true;
      return false;
    }
  }
  begin_ = end_ = 0;
  writing_ = true;
  return true;
}

int Stream::flush_writes() {
  if (!writing_ || end_ == 0) return kDosOk;
  const size_t pending = end_;
  // Emptied before writing, so bytes that fail are dropped and a later flush or close() does not
  // send them again.
  end_ = 0;
  if (how_ == StreamOpen::kAppend) {
    uint64_t position = 0;
    // Done before each append, since reads or seeks may have moved the position since the last
    // one.
    if (const int error = files().seek(handle_, 0, SeekFrom::kEnd, &position); error != kDosOk) {
      failed_ = true;
      return error;
    }
  }
  size_t done = 0;
  const int error = files().write(handle_, buffer_, pending, &done);
  if (error != kDosOk || done < pending) {
    failed_ = true;
    return error != kDosOk ? error : kDosAccessDenied;  // the disk took only part of it
  }
  return kDosOk;
}

size_t Stream::write(const void* data, size_t size) {
  if (size == 0) return 0;
  if (!prepare_write()) return 0;
  const auto* in = static_cast<const unsigned char*>(data);
  size_t taken = 0;
  while (taken < size) {
    // At least two bytes must be free, so that a CR LF pair fits whole and text mode, which holds
    // one byte back, still advances.
    if (end_ + 2 > kBufferSize && flush_writes() != kDosOk) return taken;
    const size_t room = kBufferSize - end_;
    if (mode_ == StreamMode::kBinary) {
      const size_t run = std::min(room, size - taken);
      std::memcpy(buffer_ + end_, in + taken, run);
      end_ += run;
      taken += run;
      continue;
    }
    // Text: copy up to the next line feed, then write it as CR LF.
    const size_t limit = std::min(room - 1, size - taken);  // keep room for a CR
    const void* found = std::memchr(in + taken, '\n', limit);
    const size_t run = found ? static_cast<size_t>(static_cast<const unsigned char*>(found) - (in + taken)) : limit;
    std::memcpy(buffer_ + end_, in + taken, run);
    end_ += run;
    taken += run;
    if (found) {
      buffer_[end_++] = '\r';
      buffer_[end_++] = '\n';
      ++taken;
    }
  }
  // Counts the caller's bytes, not the added carriage returns. They may still be only in the
  // buffer, so a write error can show up as late as flush() or close().
  return taken;
}

bool Stream::put_string(const char* text) {
  const size_t length = std::strlen(text);
  return write(text, length) == length;
}

bool Stream::print(const char* format, ...) {
  char local[512];
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  // The first vsnprintf uses up its argument list, so formatting a longer text again needs this
  // copy.
  va_copy(again, arguments);
  const int length = std::vsnprintf(local, sizeof local, format, arguments);
  va_end(arguments);
  bool written = false;
  if (length < 0) {
    failed_ = true;
  } else if (static_cast<size_t>(length) < sizeof local) {
    written = write(local, static_cast<size_t>(length)) == static_cast<size_t>(length);
  } else {
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    written = write(text.data(), static_cast<size_t>(length)) == static_cast<size_t>(length);
  }
  va_end(again);
  return written;
}

int Stream::flush() {
  if (handle_ < 0) return kDosInvalidHandle;
  return flush_writes();
}

// Positions.

int Stream::seek(int64_t offset, SeekFrom from) {
  if (handle_ < 0) return kDosInvalidHandle;
  if (from == SeekFrom::kCurrent) {
    // The file itself stands past the read-ahead or before pending writes, so a relative move
    // starts from the caller's position. With 512 bytes read and 100 taken, an offset of 10
    // becomes 110 from the start.
    const int64_t here = tell();
    if (here < 0) return kDosInvalidFunction;
    offset += here;
    from = SeekFrom::kStart;
  }
  // Pending bytes must be written at the old position before the buffer is emptied. If that fails,
  // the buffer state is reset all the same but the file is not moved.
  const int flushed = flush_writes();
  writing_ = false;
  begin_ = end_ = 0;
  at_end_ = false;
  saw_ctrl_z_ = false;
  if (flushed != kDosOk) return flushed;
  uint64_t position = 0;
  return files().seek(handle_, offset, from, &position);
}

int64_t Stream::tell() {
  if (handle_ < 0) return -1;
  // Pending appends land at the end, wherever the position is now.
  if (writing_ && how_ == StreamOpen::kAppend && flush_writes() != kDosOk) return -1;
  uint64_t position = 0;
  if (files().seek(handle_, 0, SeekFrom::kCurrent, &position) != kDosOk) return -1;
  const auto here = static_cast<int64_t>(position);
  // Pending bytes lie beyond the file position and are added; read-ahead is already behind it and
  // is subtracted, so 512 read with 412 untaken gives 100.
  if (writing_) return here + static_cast<int64_t>(end_);
  return here - static_cast<int64_t>(end_ - begin_);
}

}  // namespace host
