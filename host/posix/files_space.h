// Free disk space in the form of DOS function 36h.
//
// DOS reports space as clusters of sectors, in 16-bit numbers. A host file
// system of today holds far more than 65535 clusters of 512 bytes, so the
// cluster grows (sectors per cluster doubles, then bytes per sector) until
// the total fits; beyond what the largest cluster can express the counts
// are clamped at 65535, as DOS clamps a large volume.
#pragma once

#include <cstdint>

#include "host/files.h"

namespace host::posix_files_detail {

DiskSpace dos_disk_space(uint64_t free_bytes, uint64_t total_bytes);

}  // namespace host::posix_files_detail
