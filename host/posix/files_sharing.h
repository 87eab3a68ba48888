// DOS sharing modes between separate opens of a file, in this process and
// across processes, on Linux open-file-description locks.
//
// Principles of operation. Each open declares what it does and what it
// refuses to others by holding shared (read) locks on four marker bytes far
// beyond any real data:
//     kMarkerBase + 0   this open reads         + 4  it denies reading
//     kMarkerBase + 2   this open writes        + 6  it denies writing
// Open-file-description locks belong to the open, not to the process, so
// two opens in one process see each other just as two processes do, and
// closing the descriptor releases them. After declaring, the open asks with
// F_OFD_GETLK whether any other open holds a marker that conflicts: one that
// denies what this open does, or that does what this open denies. Declaring
// before checking means that of two racing opens at least one sees the
// other, so they can never both succeed in conflicting modes (both may be
// refused, and a retry settles it).
//
// Compatibility mode (0x00) coexists like deny-none: DOS's own rules for it
// depend on which program opened the file first, which separate processes
// on a Unix host cannot know, and a door opens its files in compatibility
// mode while the BBS may hold them open too.
//
// Foreign locks: a program that is not a Kestrix door (the BBS) shows that
// it is using a file with ordinary POSIX record locks on its data. A write
// lock anywhere on the data refuses our open, and so does a read lock when
// we want to write: that is how "the user file is locked by the BBS" looks
// on Linux. Such a program's lock over the whole file (length 0) also covers
// the marker bytes; a marker probe that meets a lock which is not exactly
// one marker byte ignores it, because it is not a sharing declaration (the
// data check above has already judged it). flock(2) locks are not seen.
//
// Where the kernel or file system has no open-file-description locks, or the
// descriptor cannot be read (locks need read access), sharing is not
// enforced for that open.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace host::posix_files_detail {

constexpr off_t kMarkerBase = off_t{1} << 62;

struct SharingClaim {
  bool reads = false;
  bool writes = false;
  bool denies_read = false;
  bool denies_write = false;
};

// The claim of an open mode byte (access bits 0-2, sharing bits 4-6).
SharingClaim sharing_claim_of(uint8_t open_mode);

// Declares `claim` on the open file description of `fd` and checks it
// against every other open and against foreign locks. kDosAccessDenied on a
// conflict; the caller then closes `fd`, which withdraws the declaration.
// `readable` says whether `fd` was opened with read access.
int claim_sharing(int fd, const SharingClaim& claim, bool readable);

}  // namespace host::posix_files_detail
