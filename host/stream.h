// Stream: the C run time's buffered file over the files service.
//
// Text mode does what the DOS C run time does: reading drops carriage
// returns and stops for good at a Ctrl-Z byte; writing turns each line feed
// into carriage return and line feed on disk. Binary mode passes bytes as
// they are. read_line has fgets' byte limit: it stores at most size - 1
// bytes, stops after a line feed, and leaves the rest of a longer line for
// the next call.
//
// A Stream owns its handle and closes it when destroyed.
#pragma once

#include <cstddef>
#include <cstdint>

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
  bool is_open() const { return handle_ >= 0; }
  int handle() const { return handle_; }

  // Bytes stored into buffer; 0 at end of file or on an error.
  size_t read(void* buffer, size_t size);
  // One byte, or -1 at end of file.
  int get_char();
  // fgets: false when nothing could be read (end of file), else buffer holds
  // a NUL-terminated piece of at most size - 1 bytes. size must be > 1.
  bool read_line(char* buffer, size_t size);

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

  int handle_ = -1;
  StreamOpen how_ = StreamOpen::kRead;
  StreamMode mode_ = StreamMode::kBinary;
  bool at_end_ = false;
  bool failed_ = false;
  bool saw_ctrl_z_ = false;
  static constexpr size_t kBufferSize = 16384;
  unsigned char* buffer_ = nullptr;  // one buffer, used for reads or writes
  size_t begin_ = 0;                 // read position in the buffer
  size_t end_ = 0;                   // bytes held (reads) or pending (writes)
  bool writing_ = false;
};

}  // namespace host
