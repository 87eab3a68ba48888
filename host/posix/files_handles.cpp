/*
 * Hands out small DOS handles for host descriptors that the table owns. add uses the lowest free
 * slot, find turns a handle back into its slot, and close frees the slot for reuse. An fd of -1
 * marks a free slot, and the destructor closes whatever is still open.
 */
#include "host/posix/files_handles.h"

#include <unistd.h>

#include "host/files.h"

namespace host::posix_files_detail {

bool OpenFile::can_read() const { return access == kAccessRead || access == kAccessReadWrite; }
bool OpenFile::can_write() const { return access == kAccessWrite || access == kAccessReadWrite; }

HandleTable::~HandleTable() {
  for (OpenFile& slot : slots_) {
    if (slot.fd >= 0) ::close(slot.fd);
  }
}

int HandleTable::add(int fd, uint8_t access, int* handle) {
  for (int i = 0; i < kSlots; ++i) {
    OpenFile& slot = slots_[static_cast<size_t>(i)];
    if (slot.fd >= 0) continue;
    slot.fd = fd;
    slot.access = access;
    *handle = kFirstHandle + i;
    return kDosOk;
  }
  ::close(fd);
  return kDosTooManyOpenFiles;
}

OpenFile* HandleTable::find(int handle) {
  const int index = handle - kFirstHandle;
  // Handles 5 to 104 map to slots 0 to 99; numbers outside that range give null.
  if (index < 0 || index >= kSlots) return nullptr;
  OpenFile& slot = slots_[static_cast<size_t>(index)];
  return slot.fd >= 0 ? &slot : nullptr;
}

int HandleTable::close(int handle) {
  OpenFile* slot = find(handle);
  if (!slot) return kDosInvalidHandle;
  // The descriptor is gone whatever close(2) says (Linux releases it even on
  // EINTR), and with it the open's sharing locks.
  ::close(slot->fd);
  // Without this mark the slot could not be reused, and the destructor would close the same number
  // again, which might by then belong to another file.
  slot->fd = -1;
  return kDosOk;
}

bool HandleTable::full() const {
  for (const OpenFile& slot : slots_) {
    if (slot.fd < 0) return false;
  }
  return true;
}

}  // namespace host::posix_files_detail
