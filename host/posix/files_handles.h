// The DOS handle table of the files service: small numbers for open host
// descriptors, each with the access that the DOS open asked for.
//
// Handles start at 5, after the five that DOS gives every program (standard
// input, output, error, auxiliary and printer), so that a handle never looks
// like one of those. The table has a fixed number of slots, like FILES= in
// CONFIG.SYS; when it is full an open fails with kDosTooManyOpenFiles.
// One thread of control uses the service, so the table has no lock.
#pragma once

#include <array>
#include <cstdint>

namespace host::posix_files_detail {

struct OpenFile {
  int fd = -1;
  uint8_t access = 0;  // kAccessRead, kAccessWrite or kAccessReadWrite

  bool can_read() const;
  bool can_write() const;
};

class HandleTable {
 public:
  static constexpr int kFirstHandle = 5;
  static constexpr int kSlots = 100;

  ~HandleTable();

  // Takes ownership of `fd`. kDosTooManyOpenFiles when no slot is free (the
  // descriptor is then closed).
  int add(int fd, uint8_t access, int* handle);
  // Null for a handle that is not open.
  OpenFile* find(int handle);
  // Closes the descriptor; kDosInvalidHandle for a handle that is not open.
  int close(int handle);
  bool full() const;

 private:
  std::array<OpenFile, kSlots> slots_{};
};

}  // namespace host::posix_files_detail
