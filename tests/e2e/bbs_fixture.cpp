/*
 * Copies the example board into a scratch directory and edits its text files there by reading a
 * file whole, changing it and writing it back. Line edits split at CR LF and join the lines again,
 * so they suit text files only. After a run, the readers reduce the log and the screen dump to the
 * parts that tests compare.
 */
#include "bbs_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

namespace e2e {
namespace {

std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + separator.size()) {
    parts.push_back(text.substr(start, at - start));
  }
  // A closing separator adds no empty last part: "a\r\nb\r\n" gives two parts, while an empty line
  // in the middle is kept.
  if (start < text.size()) parts.push_back(text.substr(start));
  return parts;
}

}  // namespace

FileLock::FileLock(const std::string& path) : fd_(open(path.c_str(), O_RDWR)) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // F_SETLK does not wait: if another process holds a lock, locked() is false. The lock belongs to
  // this process, and closing any other descriptor of the same file here, even after just reading
  // it, releases it early.
  locked_ = fd_ >= 0 && fcntl(fd_, F_SETLK, &lock) == 0;
}

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);
}

BbsDirectory::BbsDirectory() {
  for (const auto& entry : std::filesystem::directory_iterator(example_dir())) {
    std::filesystem::copy_file(entry.path(), file(entry.path().filename().string()));
  }
}

void BbsDirectory::set_caller_record(int record) { set_line("DOOR.SYS", 26, std::to_string(record)); }

void BbsDirectory::set_remote_port(int port) {
  set_line("DOOR.SYS", 1, "COM" + std::to_string(port) + ":");
  set_line("DOOR.SYS", 2, "38400");
  set_line("DOOR.SYS", 5, "38400");  // the rate the door talks at
}

std::vector<std::string> BbsDirectory::lines(const std::string& name) const {
  return split(read(name), "\r\n");
}

void BbsDirectory::set_line(const std::string& name, int line, const std::string& text) {
  std::vector<std::string> all = lines(name);
  all.at(static_cast<size_t>(line - 1)) = text;
  write(name, dos_lines(all));
}

void BbsDirectory::add_line(const std::string& name, const std::string& text) {
  // Text that does not already end in CR LF would have the new line joined to its last one.
  write(name, read(name) + text + "\r\n");
}

void BbsDirectory::remove(const std::string& name) const { std::filesystem::remove(file(name)); }

std::vector<std::string> BbsDirectory::log_texts() const {
  std::vector<std::string> texts;
  for (const std::string& line : lines("TARNWELL.LOG")) {
    // The stamp "> hh:mm:ss  " is 2 + 8 + 2 = 12 characters; lines with nothing after it are left
    // out.
    if (line.size() > 12 && line[0] == '>') texts.push_back(line.substr(12));
  }
  return texts;
}

std::vector<std::string> BbsDirectory::screen_rows() const {
  std::vector<std::string> rows = split(read("screen.dump"), "\n");
  if (rows.size() > 25) rows.resize(25);
  return rows;
}

std::string BbsDirectory::screen_text() const {
  std::string text;
  for (const std::string& row : screen_rows()) text += row + "\n";
  return text;
}

}  // namespace e2e
