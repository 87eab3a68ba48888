// DOS find first / find next over host directories.
//
// Principles of operation. find_first lists the directory once, keeps the
// entries that the pattern and the attribute mask let through, sorted by
// name (the host's own directory order is arbitrary; a fixed order makes
// scans repeatable), and hands them out one per call. The caller's 43-byte
// block carries only a reference to the search in its 21 state bytes:
//     0-3  magic "KxFs"     4  slot (0xFF: no entries left)
//     5-8  generation       9-12 index of the next entry
// The searches live in a small fixed table. DOS has no "end search" call, so
// a search frees its slot when it runs out, and a new search that finds the
// table full takes the slot used longest ago. A block whose search was
// recycled, or that never came from find_first, answers kDosNoMoreFiles.
//
// Entry rules, as DOS has them:
//   - normal files, read-only or archived, always; hidden, system and
//     directory entries only when their bits are in the mask; a mask of
//     exactly the volume bit asks for the volume label, which a host
//     directory does not have;
//   - "." and ".." in directories other than the drive's root, when the mask
//     has the directory bit and the pattern's name part is all wildcards
//     ("*.*") or the pattern is that name;
//   - names as files_wildcard.h matches them; a long host name found by an
//     exact pattern is reported in the 13-byte name field cut to 12
//     characters;
//   - time and date the last write in local time (files_dos_time.h); size
//     in 32 bits, 0xFFFFFFFF for a file of 4 GB or more, 0 for directories.
//
// Results: kDosPathNotFound when the directory part does not exist (as DOS
// says for a bad path); kDosNoMoreFiles when nothing matches, also when the
// directory exists but cannot be read (the door sees no files there, as it
// would see none on a drive it may not look at).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace host::posix_files_detail {

struct FoundEntry {
  std::string name;
  uint8_t attributes = 0;
  uint16_t time = 0;
  uint16_t date = 0;
  uint32_t size = 0;
};

// The entries of `host_directory` that `pattern` and `mask` let through, in
// name order. `is_drive_root` hides "." and "..". False when the directory
// cannot be read.
bool list_matches(const std::string& host_directory, bool is_drive_root, const std::string& pattern,
                  uint16_t mask, std::vector<FoundEntry>* found);

class SearchTable {
 public:
  static constexpr size_t kSlots = 16;

  // Fills `block` with the first of `entries` and keeps the rest for next().
  // kDosNoMoreFiles when `entries` is empty.
  int first(std::vector<FoundEntry> entries, uint8_t* block);
  int next(uint8_t* block);

 private:
  struct Search {
    bool in_use = false;
    uint32_t generation = 0;
    uint64_t last_used = 0;
    std::vector<FoundEntry> entries;
  };

  size_t take_slot();

  std::array<Search, kSlots> searches_{};
  uint32_t generations_ = 0;
  uint64_t uses_ = 0;
};

}  // namespace host::posix_files_detail
