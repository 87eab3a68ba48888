/*
 * Lets calls through to the parent until a set fault is due. Opening calls note the handles of
 * watched files, and write() looks only at those. A set failure is tried before the disk's room,
 * and the line keeps a byte budget of its own.
 */
#include "host/fake/faulty.h"

#include <algorithm>

namespace host::fake {

int FaultyFiles::open(const char* path, uint8_t mode, int* handle) {
  const int status = parent().open(path, mode, handle);
  note_open(status, path, handle);
  return status;
}

int FaultyFiles::create(const char* path, uint16_t attributes, bool must_be_new, int* handle) {
  const int status = parent().create(path, attributes, must_be_new, handle);
  note_open(status, path, handle);
  return status;
}

int FaultyFiles::write(int handle, const void* buffer, size_t count, size_t* done) {
  // A write of 0 bytes truncates; it stores nothing, so no fault applies.
  if (count == 0 || watched_handles_.count(handle) == 0) return parent().write(handle, buffer, count, done);
  ++writes_seen;
  if (failure_error_ != 0) {
    // After fail_write(2, e) the first write lowers the count to 1 and goes on; it then stays at
    // 1, so the second and later ones fail.
    if (writes_until_failure_ > 1) {
      --writes_until_failure_;
    } else {
      ++writes_refused;
      *done = 0;
      return failure_error_;
    }
  }
  if (room_ == kUnlimited) return parent().write(handle, buffer, count, done);
  const size_t fits = std::min(count, room_);
  *done = 0;
  // With room 5, a write of 8 stores 5. At room 0 the parent is not called, because a count of 0
  // would truncate the file.
  const int status = fits > 0 ? parent().write(handle, buffer, fits, done) : kDosOk;
  room_ -= *done;
  if (*done < count) ++writes_refused;
  return status;
}

int FaultyFiles::open_append(const char* path, int* handle) {
  const int status = parent().open_append(path, handle);
  note_open(status, path, handle);
  return status;
}

int FaultyFiles::begin_replace(const char* path, int* handle) {
  const int status = parent().begin_replace(path, handle);
  note_open(status, path, handle);
  return status;
}

int FaultyFiles::finish_replace(int handle, bool keep) {
  // Forgotten here because a later file may get the same number.
  watched_handles_.erase(handle);
  return parent().finish_replace(handle, keep);
}

int FaultyFiles::close(int handle) {
  watched_handles_.erase(handle);
  return parent().close(handle);
}

int FaultyFiles::free_space(uint8_t drive, DiskSpace* space) {
  const int status = parent().free_space(drive, space);
  if (status == kDosOk && room_ != kUnlimited && room_ == 0) space->free_clusters = 0;
  return status;
}

size_t FaultyLine::write(const uint8_t* data, size_t size) {
  if (failed_) return 0;
  const size_t offered = std::min(size, left_);
  const size_t took = offered > 0 ? parent().write(data, offered) : 0;
  left_ -= took;
  taken += took;
  // Using up the budget exactly is no fault yet; the next write that offers bytes triggers it.
  if (left_ == 0 && took < size) {
    failed_ = true;
    vanished_ = after_ == After::kVanish;
  }
  return took;
}

}  // namespace host::fake
