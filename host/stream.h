// Stream: the C run time's buffered file over the files service.
//
// Text mode does what the DOS C run time does: reading drops carriage
// returns and stops for good at a Ctrl-Z byte; writing turns each line feed
// into carriage return and line feed on disk. Binary mode passes bytes as
// they are. read_line has fgets' byte limit: it stores at most size - 1
// bytes, stops after a line feed, and leaves the rest of a longer line for
// the next call.
//
// A Stream owns its handle and closes it when destroyed. It reaches the
// file only through host::files(), so a test's files service applies.
//
// One 64 KB buffer serves reads or writes, whichever the stream did last:
// switching from reading to writing puts the file position back where the
// caller is, switching to reading writes out what is pending. In text mode
// the buffer holds the bytes as they are on disk, so positions (tell, seek)
// are positions in the file, as the DOS run time gives them. Append mode
// moves to the end of the file before each block it writes, so a block does
// not land on what another program appended since the last one. "w" opens an
// existing file with the sharing mode asked for and then truncates it (so a
// file that another open denies writing to keeps its contents); a new file
// is created deny-none, as DOS's create call makes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/files.h"

namespace host {

enum class StreamMode : uint8_t { kText, kBinary };

enum class StreamOpen : uint8_t {
  kRead,       // "r": the file must exist
  kWrite,      // "w": create or truncate
  kAppend,     // "a": create if missing, every write at the end
  kReadWrite,  // "r+": the file must exist
};

class Stream {
 public:
  Stream() = default;
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  Stream(Stream&& other) noexcept;
  Stream& operator=(Stream&& other) noexcept;

  // Opens `path` as fopen/sopen would; `share` is one of the kShare* bits of
  // files.h. Returns a DOS error code, 0 on success.
  int open(const char* path, StreamOpen how, StreamMode mode, uint8_t share = kShareCompat);
  // Takes over an open handle of the files service.
  void adopt(int handle, StreamOpen how, StreamMode mode);
  // Flushes and closes; returns a DOS error code from the flush or close.
  int close();
  // Flushes and hands the handle over (-1 when none) without closing it, for
  // a caller that must finish the file itself; the stream is closed then.
  // Returns the flush's DOS error code.
  int release(int* handle);
  bool is_open() const { return handle_ >= 0; }
  int handle() const { return handle_; }

  // Bytes stored into buffer; 0 at end of file or on an error.
  size_t read(void* buffer, size_t size);
  // One byte, or -1 at end of file.
  int get_char();
  // fgets: false when nothing could be read (end of file), else buffer holds
  // a NUL-terminated piece of at most size - 1 bytes. size must be > 1.
  // The piece's length (without the NUL) goes to *length when it is given.
  bool read_line(char* buffer, size_t size, size_t* length = nullptr);
  // The next line without its line end, as a view into the stream's own
  // buffer (valid until the next call on the stream), when the whole line is
  // buffered, ends in LF or CR LF, holds no other CR and has at most
  // max_length characters. Otherwise false, nothing is consumed, and
  // read_line takes the line the slow way. Readers of long lists use it to
  // skip the copy.
  bool take_buffered_line(std::string_view* line, size_t max_length);
  // The same for as many lines as are buffered: each goes to visit(line,
  // context) until visit returns true (then this returns true) or the next
  // line cannot be taken so (then false; read it with read_line).
  bool take_buffered_lines(size_t max_length, bool (*visit)(std::string_view line, void* context),
                           void* context);

  // Returns the number of bytes of `data` taken (all, unless the disk
  // refuses them).
  size_t write(const void* data, size_t size);
  bool put_string(const char* text);
  bool print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int flush();

  // Binary positions from the start of the file.
  int seek(int64_t offset, SeekFrom from);
  int64_t tell();

  bool at_end() const { return at_end_; }
  bool failed() const { return failed_; }

 private:
  int fill();
  int flush_writes();
  bool ensure_buffer();
  // Ends writing (flushes) so that reads may follow; false on failure.
  bool prepare_read();
  // Ends reading (puts back what was read ahead) so that writes may follow.
  bool prepare_write();
  // The next byte as the caller sees it (CR dropped and Ctrl-Z as the end in
  // text mode), or -1.
  int next_byte();
  void reset_state();

  int handle_ = -1;
  StreamOpen how_ = StreamOpen::kRead;
  StreamMode mode_ = StreamMode::kBinary;
  bool at_end_ = false;
  bool failed_ = false;
  bool saw_ctrl_z_ = false;
  static constexpr size_t kBufferSize = 65536;
  unsigned char* buffer_ = nullptr;  // one buffer, used for reads or writes
  size_t begin_ = 0;                 // read position in the buffer
  size_t end_ = 0;                   // bytes held (reads) or pending (writes)
  bool writing_ = false;
};

}  // namespace host
