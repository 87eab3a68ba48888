// The POSIX files service: DOS file, directory, drive and attribute calls
// over a Linux host. host::posix_files() returns the one instance.
//
// Its operations are split by topic:
//   posix_files.cpp        opening, creating, reading, writing, seeking
//   files_names.cpp        remove, rename, attributes, find, host paths
//   files_directories.cpp  drives, current directories, free space
//   files_replace.cpp      appending opens and whole-file replacement
//   files_leftovers.cpp    what replacements cut short left behind
// and lean on the helpers: files_paths (DOS path resolution), files_drives,
// files_sharing (sharing modes), files_handles, files_find and
// files_wildcard (searches), files_attributes, files_dos_time, files_space
// and files_errors.
//
// Read-only files: DOS refuses to write, truncate or delete a file whose
// read-only attribute is set, whoever asks; the service does the same from
// the derived attribute (files_attributes.h), so a door run as root does not
// overwrite what DOS would have kept.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/files.h"
#include "host/posix/files_drives.h"
#include "host/posix/files_find.h"
#include "host/posix/files_handles.h"

namespace host::posix_files_detail {

class PosixFilesService : public Files {
 public:
  int open(const char* path, uint8_t mode, int* handle) override;
  int create(const char* path, uint16_t attributes, bool must_be_new, int* handle) override;
  int read(int handle, void* buffer, size_t count, size_t* done) override;
  int write(int handle, const void* buffer, size_t count, size_t* done) override;
  int seek(int handle, int64_t offset, SeekFrom from, uint64_t* position) override;
  int close(int handle) override;
  int file_time(int handle, uint16_t* date, uint16_t* time) override;

  int remove(const char* path) override;
  int rename(const char* from, const char* to) override;
  int get_attributes(const char* path, uint16_t* attributes) override;
  int set_attributes(const char* path, uint16_t attributes) override;

  int find_first(const char* pattern, uint16_t attribute_mask, uint8_t* block) override;
  int find_next(uint8_t* block) override;

  uint8_t current_drive() override;
  int set_drive(uint8_t drive) override;
  int current_directory(uint8_t drive, char* buffer, size_t size) override;
  int change_directory(const char* path) override;
  int free_space(uint8_t drive, DiskSpace* space) override;

  int extended_error() override { return extended_error_; }
  int open_append(const char* path, int* handle) override;
  int begin_replace(const char* path, int* handle) override;
  int finish_replace(int handle, bool keep) override;

  std::string host_path(const char* path) override;

 private:
  struct Replacement {
    std::string temporary;  // the new file, until it is renamed
    std::string target;     // the file it replaces, links followed
    int hold_fd = -1;       // keeps the new file locked until it is renamed
  };

  // Opens an existing host file for `access` with the sharing claim of
  // `mode`, and enters it in the handle table.
  int open_host(const std::string& host, uint8_t mode, bool truncate, int* handle);
  // The drive a DOS drive number names: 0 = current, 1 = A ...
  bool drive_of_number(uint8_t number, uint8_t* drive);

  // The open's result, noting the extended error of a failure.
  int note(int error, int extended) {
    if (error != kDosOk) extended_error_ = extended;
    return error;
  }
  int note(int error) { return note(error, error); }

  Drives drives_;
  HandleTable handles_;
  SearchTable searches_;
  std::vector<std::pair<int, Replacement>> replacements_;  // by handle
  int extended_error_ = kDosOk;
};

}  // namespace host::posix_files_detail
