// Files: the DOS file, directory, drive, attribute and free-space services.
//
// Paths are DOS paths as sysops and BBS packages write them: '\' or '/' as
// separators, an optional drive letter, and names that are found without
// regard to case when the exact name is missing (BBS packages on Linux write
// door.sys as well as DOOR.SYS). A drive letter X: is the directory named by
// the environment variable KESTRIX_DRIVE_X; C: is "/" unless mapped, so that
// "C:\home\bbs" and "/home/bbs" name the same place. Other unmapped drives
// do not exist. A path that starts with '/' and names no drive is the
// host's own absolute path; one that starts with '\' is on the current
// drive, as on DOS.
//
// Every operation returns a DOS error code (DosError), 0 on success, as the
// INT 21h calls return them in AX with the carry flag set.
//
// Sharing: an open that DOS's sharing rules would refuse, because another
// open of the file (in this process or another) holds it in a conflicting
// access or sharing mode, or because another process holds a conflicting
// POSIX lock on it, fails with kAccessDenied; the extended error then says
// kDosSharingViolation, so that a retry loop can tell a lock that will go
// from a refusal that will stay.
//
// Opens never block: open (3Dh) takes regular files only (a directory is
// access denied, a FIFO, device or socket is not found), so a list that is
// /dev/zero or a FIFO fails at once instead of hanging the door.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

enum DosError : int {
  kDosOk = 0,
  kDosInvalidFunction = 1,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosNotEnoughMemory = 8,
  kDosInvalidAccess = 12,
  kDosInvalidDrive = 15,
  kDosNoMoreFiles = 18,
  kDosWriteProtected = 19,
  kDosSharingViolation = 32,
  kDosLockViolation = 33,
  kDosFileExists = 80,
};

// Open mode byte of INT 21h function 3Dh: access in bits 0-2, sharing in
// bits 4-6.
enum : uint8_t {
  kAccessRead = 0x00,
  kAccessWrite = 0x01,
  kAccessReadWrite = 0x02,
  kAccessMask = 0x07,

  kShareCompat = 0x00,
  kShareDenyAll = 0x10,
  kShareDenyWrite = 0x20,
  kShareDenyRead = 0x30,
  kShareDenyNone = 0x40,
  kShareMask = 0x70,
};

// DOS attribute bits.
enum : uint16_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

enum class SeekFrom : uint8_t { kStart = 0, kCurrent = 1, kEnd = 2 };

// The 43-byte block that find first (4Eh) fills and find next (4Fh) reads.
// The first 21 bytes are the search's own state; the rest is the entry.
constexpr size_t kFindBlockSize = 43;
struct FindBlockLayout {
  static constexpr size_t kState = 0;       // 21 bytes, private to the service
  static constexpr size_t kStateSize = 21;
  static constexpr size_t kAttribute = 21;  // 8 bits
  static constexpr size_t kTime = 22;       // 16 bits, DOS packed, little-endian
  static constexpr size_t kDate = 24;       // 16 bits, DOS packed, little-endian
  static constexpr size_t kSize = 26;       // 32 bits, little-endian
  static constexpr size_t kName = 30;       // 13 bytes, NUL-terminated 8.3 name
  static constexpr size_t kNameSize = 13;
};

// INT 21h function 36h.
struct DiskSpace {
  uint16_t sectors_per_cluster = 0;
  uint16_t free_clusters = 0;
  uint16_t bytes_per_sector = 0;
  uint16_t total_clusters = 0;
};

class Files {
 public:
  virtual ~Files() = default;

  // 3Dh. `mode` is the open mode byte above. On success *handle is set.
  virtual int open(const char* path, uint8_t mode, int* handle) = 0;
  // 3Ch (create or truncate) and, with must_be_new, 5Bh (kDosFileExists when
  // the file is there). The file is open for reading and writing, deny none.
  virtual int create(const char* path, uint16_t attributes, bool must_be_new, int* handle) = 0;
  // 3Fh and 40h. A write of 0 bytes truncates the file at the position, as
  // on DOS.
  virtual int read(int handle, void* buffer, size_t count, size_t* done) = 0;
  virtual int write(int handle, const void* buffer, size_t count, size_t* done) = 0;
  // 42h. *position receives the new position from the start.
  virtual int seek(int handle, int64_t offset, SeekFrom from, uint64_t* position) = 0;
  virtual int close(int handle) = 0;
  // 57h: the last-write time of an open file, DOS packed.
  virtual int file_time(int handle, uint16_t* date, uint16_t* time) = 0;

  // 41h, 56h (rename replaces the target, as the write-back needs), 43h.
  virtual int remove(const char* path) = 0;
  virtual int rename(const char* from, const char* to) = 0;
  virtual int get_attributes(const char* path, uint16_t* attributes) = 0;
  virtual int set_attributes(const char* path, uint16_t attributes) = 0;

  // 4Eh and 4Fh with a caller's find block of kFindBlockSize bytes. Searches
  // keep no state outside the block that the caller must release.
  virtual int find_first(const char* pattern, uint16_t attribute_mask, uint8_t* block) = 0;
  virtual int find_next(uint8_t* block) = 0;

  // 19h and 0Eh: drives are 0 = A, 1 = B, 2 = C ...
  virtual uint8_t current_drive() = 0;
  virtual int set_drive(uint8_t drive) = 0;
  // 47h: `drive` 0 = current, 1 = A ...; the directory without drive and
  // leading backslash, with '\' separators ("" for the root).
  virtual int current_directory(uint8_t drive, char* buffer, size_t size) = 0;
  // 3Bh.
  virtual int change_directory(const char* path) = 0;
  // 36h: `drive` 0 = current, 1 = A ...
  virtual int free_space(uint8_t drive, DiskSpace* space) = 0;

  // 59h: the extended error of the last open or create that failed:
  // kDosSharingViolation when another open or a lock held the file, else the
  // call's own code.
  virtual int extended_error() { return kDosOk; }

  // Opens `path` for writing at its end, creating it when it is missing.
  // Every write lands whole after whatever anyone appended before it, so
  // processes that share a log never overwrite or tear each other's lines.
  virtual int open_append(const char* path, int* handle) = 0;

  // Replacing a file whole (the drop-file write-back). begin_replace follows
  // `path` through symbolic links to the file it names and makes a new,
  // exclusive file beside that one, with its mode and, where the process may
  // set them, its owner and group; *handle is open for writing. finish_replace
  // closes the handle and, when `keep` is true, renames the new file over the
  // old one; otherwise, or when the rename fails, the new file is removed and
  // the old one stays as it was. The new file is also removed if the process
  // is cut short (see process.h) before finish_replace.
  virtual int begin_replace(const char* path, int* handle) = 0;
  virtual int finish_replace(int handle, bool keep) = 0;

  // Where a DOS path lies on the host (resolved without regard to case), for
  // the few callers that must hand a path to the host itself, such as a
  // child program. Empty when the drive does not exist.
  virtual std::string host_path(const char* path) = 0;
};

}  // namespace host
