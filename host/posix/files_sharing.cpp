#include "host/posix/files_sharing.h"

#include <fcntl.h>

#include <cerrno>

#include "host/files.h"

namespace host::posix_files_detail {
namespace {

// A byte apart, never side by side: the kernel merges touching locks of one
// owner into one, and a merged lock would not read as a single marker.
enum Marker : off_t {
  kReads = 0,
  kWrites = 2,
  kDeniesRead = 4,
  kDeniesWrite = 6,
};

enum class Probe { kClear, kConflict, kUnsupported };

// Asks whether another open holds a lock that `type` over [start, start +
// length) would conflict with. With `only_markers`, a conflicting lock that
// is not exactly the one marker byte asked about does not count.
Probe probe(int fd, short type, off_t start, off_t length, bool only_markers) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  if (fcntl(fd, F_OFD_GETLK, &lock) != 0) return Probe::kUnsupported;
  if (lock.l_type == F_UNLCK) return Probe::kClear;
  if (only_markers && (lock.l_start != start || lock.l_len != 1)) return Probe::kClear;
  return Probe::kConflict;
}

Probe declare(int fd, Marker marker) {
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kMarkerBase + marker;
  lock.l_len = 1;
  if (fcntl(fd, F_OFD_SETLK, &lock) == 0) return Probe::kClear;
  return (errno == EAGAIN || errno == EACCES) ? Probe::kConflict : Probe::kUnsupported;
}

}  // namespace

SharingClaim sharing_claim_of(uint8_t open_mode) {
  SharingClaim claim;
  const uint8_t access = open_mode & kAccessMask;
  claim.reads = access == kAccessRead || access == kAccessReadWrite;
  claim.writes = access == kAccessWrite || access == kAccessReadWrite;
  switch (open_mode & kShareMask) {
    case kShareDenyAll:
      claim.denies_read = claim.denies_write = true;
      break;
    case kShareDenyWrite:
      claim.denies_write = true;
      break;
    case kShareDenyRead:
      claim.denies_read = true;
      break;
    default:  // compatibility and deny-none: see the header
      break;
  }
  return claim;
}

int claim_sharing(int fd, const SharingClaim& claim, bool readable) {
  // Foreign record locks on the data.
  switch (probe(fd, claim.writes ? F_WRLCK : F_RDLCK, 0, kMarkerBase, false)) {
    case Probe::kConflict:
      return kDosAccessDenied;
    case Probe::kUnsupported:
      return kDosOk;
    case Probe::kClear:
      break;
  }
  if (!readable) return kDosOk;

  const struct {
    bool applies;
    Marker mine;      // what this open declares
    Marker conflict;  // whose holder this open cannot coexist with
  } rules[] = {
      {claim.reads, kReads, kDeniesRead},
      {claim.writes, kWrites, kDeniesWrite},
      {claim.denies_read, kDeniesRead, kReads},
      {claim.denies_write, kDeniesWrite, kWrites},
  };
  for (const auto& rule : rules) {
    if (!rule.applies) continue;
    switch (declare(fd, rule.mine)) {
      case Probe::kConflict:
        return kDosAccessDenied;
      case Probe::kUnsupported:
        return kDosOk;
      case Probe::kClear:
        break;
    }
  }
  for (const auto& rule : rules) {
    if (!rule.applies) continue;
    if (probe(fd, F_WRLCK, kMarkerBase + rule.conflict, 1, true) == Probe::kConflict) {
      return kDosAccessDenied;
    }
  }
  return kDosOk;
}

}  // namespace host::posix_files_detail
