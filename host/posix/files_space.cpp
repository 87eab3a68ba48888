/*
 * Turns 64-bit byte counts into 16-bit cluster figures, choosing the cluster size from the total
 * alone and rounding both counts down to whole clusters.
 */
#include "host/posix/files_space.h"

#include <algorithm>

namespace host::posix_files_detail {
namespace {

constexpr uint64_t kMaxClusters = 0xFFFF;
constexpr uint32_t kLargestPart = 0x8000;  // the largest power of two in 16 bits

uint16_t clamp16(uint64_t value) { return static_cast<uint16_t>(std::min(value, kMaxClusters)); }

}  // namespace

DiskSpace dos_disk_space(uint64_t free_bytes, uint64_t total_bytes) {
  // Both counts share one divisor, so this cap keeps free_clusters from exceeding total_clusters.
  free_bytes = std::min(free_bytes, total_bytes);
  uint32_t sectors_per_cluster = 1;
  uint32_t bytes_per_sector = 512;
  auto cluster_bytes = [&] { return uint64_t{sectors_per_cluster} * bytes_per_sector; };
  // For 1 GiB, 16384-byte clusters still give 65536, one too many, so the loop ends at 64 sectors
  // of 512 bytes and 32768 clusters.
  while (total_bytes / cluster_bytes() > kMaxClusters) {
    if (sectors_per_cluster < kLargestPart) {
      sectors_per_cluster *= 2;
    } else if (bytes_per_sector < kLargestPart) {
      bytes_per_sector *= 2;
    } else {
      // Both factors are now 0x8000; one more doubling would become 0 in the 16-bit casts below.
      break;
    }
  }
  DiskSpace space;
  space.sectors_per_cluster = static_cast<uint16_t>(sectors_per_cluster);
  space.bytes_per_sector = static_cast<uint16_t>(bytes_per_sector);
  space.free_clusters = clamp16(free_bytes / cluster_bytes());
  space.total_clusters = clamp16(total_bytes / cluster_bytes());
  return space;
}

}  // namespace host::posix_files_detail
