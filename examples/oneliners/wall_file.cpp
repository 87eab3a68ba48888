/*
 * Reads and extends a text file shared between processes, under an fcntl lock on the whole file.
 * Reading and adding both open, lock, work and close, and the close is what releases the lock. The
 * reader copies the file's tail into memory and closes before splitting it into lines, so a writer
 * need not wait for that part.
 */
#include "wall_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <kestrix/kestrix.h>

namespace oneliners {
namespace {

constexpr off_t kTailBytes = 64 * 1024;
constexpr int kLockTries = 100;           // of kLockPauseMs each: five seconds
constexpr uint32_t kLockPauseMs = 50;

// The whole file's lock, taken without blocking the door: between tries
// the library's wait keeps the session going.
bool lock(int fd, short type) {
  // The zeroed l_start and l_len cover everything from the first byte to whatever end the file
  // grows to, so appended bytes are locked too.
  struct flock whole = {};
  whole.l_type = type;
  whole.l_whence = SEEK_SET;
  for (int i = 0; i < kLockTries; ++i) {
    if (fcntl(fd, F_SETLK, &whole) == 0) return true;
    kx_sleep(kLockPauseMs);
  }
  return false;
}

std::string shown(const std::string& line, size_t width) {
  std::string safe = line.substr(0, width);
  // The cast matters where char is signed: bytes from 0x80 up would be negative there and be
  // blanked as control characters.
  for (char& c : safe)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return safe;
}

// A name from the drop file on one line, whatever it holds.
std::string one_line(const std::string& text) {
  std::string line = text;
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return line;
}

bool write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // write may take only part of the bytes; the loop goes on from there, and the lock held by
    // add_to_wall keeps other nodes' lines from landing in between.
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

WallResult read_wall(const std::string& path, size_t count, size_t width, std::vector<std::string>* lines) {
  lines->clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? WallResult::kDone : WallResult::kFailed;
  if (!lock(fd, F_RDLCK)) {
    close(fd);
    return WallResult::kBusy;
  }
  struct stat info = {};
  std::string tail;
  if (fstat(fd, &info) == 0) {
    // A file of 100000 bytes is read from offset 34464.
    const off_t from = info.st_size > kTailBytes ? info.st_size - kTailBytes : 0;
    tail.resize(static_cast<size_t>(info.st_size - from));
    const ssize_t n = pread(fd, tail.data(), tail.size(), from);
    tail.resize(n > 0 ? static_cast<size_t>(n) : 0);
    // The first line of a tail that starts mid-file is only a piece.
    if (from > 0) tail.erase(0, tail.find('\n') == std::string::npos ? tail.size() : tail.find('\n') + 1);
  }
  close(fd);  // and with it the lock
  for (size_t at = 0; at < tail.size();) {
    size_t end = tail.find('\n', at);
    // A last line without a line feed still counts; at then passes the end and stops the loop.
    if (end == std::string::npos) end = tail.size();
    std::string line = tail.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines->push_back(shown(line, width));
    at = end + 1;
  }
  if (lines->size() > count) lines->erase(lines->begin(), lines->end() - static_cast<long>(count));
  return WallResult::kDone;
}

WallResult add_to_wall(const std::string& path, const std::string& name, const std::string& text) {
  // Opened for reading as well, since the last byte is looked at before appending.
  const int fd = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0664);
  if (fd < 0) return WallResult::kFailed;
  if (!lock(fd, F_WRLCK)) {
    close(fd);
    return WallResult::kBusy;
  }
  std::string line = one_line(name) + ": " + one_line(text) + "\n";
  struct stat info = {};
  // Starts as a line feed so that an empty file gets no blank first line.
  char last = '\n';
  if (fstat(fd, &info) == 0 && info.st_size > 0 && pread(fd, &last, 1, info.st_size - 1) == 1 && last != '\n')
    line.insert(line.begin(), '\n');
  const bool written = write_all(fd, line);
  close(fd);
  return written ? WallResult::kDone : WallResult::kFailed;
}

}  // namespace oneliners
