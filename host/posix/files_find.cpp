/*
 * Serves DOS directory searches in two stages. list_matches reads a directory once into a
 * filtered, sorted vector; SearchTable::first writes its first entry into the caller's block and,
 * if more remain, keeps the vector in a slot. The position lives in the block: next reads slot,
 * generation and index from it, checks them against the table and writes the following index back.
 * The entries are a snapshot, so files created or deleted during a search do not change what it
 * returns.
 */
#include "host/posix/files_find.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "host/files.h"
#include "host/posix/files_attributes.h"
#include "host/posix/files_dos_time.h"
#include "host/posix/files_paths.h"
#include "host/posix/files_wildcard.h"

namespace host::posix_files_detail {
namespace {

constexpr uint8_t kMagic[4] = {'K', 'x', 'F', 's'};
constexpr uint8_t kExhausted = 0xFF;
constexpr size_t kSlotAt = 4;
constexpr size_t kGenerationAt = 5;
constexpr size_t kIndexAt = 9;

void put_le16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void put_le32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t get_le32(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

void write_state(uint8_t* block, uint8_t slot, uint32_t generation, uint32_t index) {
  std::memset(block + FindBlockLayout::kState, 0, FindBlockLayout::kStateSize);
  std::memcpy(block, kMagic, sizeof kMagic);
  block[kSlotAt] = slot;
  put_le32(block + kGenerationAt, generation);
  put_le32(block + kIndexAt, index);
}

void write_entry(uint8_t* block, const FoundEntry& entry) {
  block[FindBlockLayout::kAttribute] = entry.attributes;
  put_le16(block + FindBlockLayout::kTime, entry.time);
  put_le16(block + FindBlockLayout::kDate, entry.date);
  put_le32(block + FindBlockLayout::kSize, entry.size);
  uint8_t* name = block + FindBlockLayout::kName;
  std::memset(name, 0, FindBlockLayout::kNameSize);
  // The cut leaves at least one zero from the memset as terminator: a 20-character name keeps its
  // first 12.
  std::memcpy(name, entry.name.data(), std::min(entry.name.size(), FindBlockLayout::kNameSize - 1));
}

bool mask_admits(uint8_t attributes, uint16_t mask) {
  constexpr uint8_t kOnlyWhenAsked = kAttrHidden | kAttrSystem | kAttrDirectory;
  // Read-only and archive never keep an entry out. A hidden directory needs both bits in the mask:
  // with the directory bit alone, the hidden bit remains and the result is false.
  return (attributes & kOnlyWhenAsked & ~mask) == 0;
}

FoundEntry entry_of(const struct stat& info, std::string name) {
  FoundEntry entry;
  entry.attributes = dos_attributes_of(info, name);
  const DosStamp stamp = dos_stamp_of(info.st_mtime);
  entry.time = stamp.time;
  entry.date = stamp.date;
  if (!S_ISDIR(info.st_mode)) {
    // Saturates instead of wrapping: a file one byte over 4 GB would otherwise show as size 1.
    entry.size = info.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(info.st_size);
  }
  entry.name = std::move(name);
  return entry;
}

}  // namespace

bool list_matches(const std::string& host_directory, bool is_drive_root, const std::string& pattern_text,
                  uint16_t mask, std::vector<FoundEntry>* found) {
  found->clear();
  if (mask == kAttrVolume) return true;  // no volume labels on a host
  DIR* listing = opendir(host_directory.c_str());
  if (!listing) return false;
  const DosPattern pattern(pattern_text);
  while (const dirent* item = readdir(listing)) {
    const std::string_view name = item->d_name;
    const bool dot_entry = name == "." || name == "..";
    if (dot_entry) {
      if (is_drive_root || (mask & kAttrDirectory) == 0) continue;
      if (!pattern.matches_any_name() && name != pattern_text) continue;
    } else if (!pattern.matches(name)) {
      continue;
    }
    struct stat info {};
    if (stat(join_host(host_directory, name).c_str(), &info) != 0) continue;  // a dangling link
    FoundEntry entry = entry_of(info, std::string(name));
    if (mask_admits(entry.attributes, mask)) found->push_back(std::move(entry));
  }
  closedir(listing);
  // Names compare byte by byte, so "B.TXT" comes before "a.txt".
  std::sort(found->begin(), found->end(),
            [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
  return true;
}

size_t SearchTable::take_slot() {
  size_t chosen = 0;
  for (size_t i = 0; i < kSlots; ++i) {
    if (!searches_[i].in_use) return i;
    // Reached only while each slot so far is in use, so chosen ends as the busy slot with the
    // smallest last_used.
    if (searches_[i].last_used < searches_[chosen].last_used) chosen = i;
  }
  return chosen;
}

int SearchTable::first(std::vector<FoundEntry> entries, uint8_t* block) {
  if (entries.empty()) return kDosNoMoreFiles;
  write_entry(block, entries.front());
  // A lone entry needs no slot, so it cannot push another search out of a full table.
  if (entries.size() == 1) {
    write_state(block, kExhausted, 0, 0);
    return kDosOk;
  }
  const size_t slot = take_slot();
  Search& search = searches_[slot];
  search.in_use = true;
  // Skips 0 when the counter wraps, since 0 is what unused slots and exhausted blocks carry.
  if (++generations_ == 0) ++generations_;
  search.generation = generations_;
  search.last_used = ++uses_;
  search.entries = std::move(entries);
  write_state(block, static_cast<uint8_t>(slot), search.generation, 1);
  return kDosOk;
}

int SearchTable::next(uint8_t* block) {
  if (std::memcmp(block, kMagic, sizeof kMagic) != 0) return kDosNoMoreFiles;
  const uint8_t slot = block[kSlotAt];
  if (slot >= kSlots) return kDosNoMoreFiles;
  Search& search = searches_[slot];
  const uint32_t index = get_le32(block + kIndexAt);
  // The generation tells the caller's own search from a later one in the same slot, and the index
  // test keeps an altered block from reading past the entries. An exhausted block was already
  // turned away above, as 0xFF is not below kSlots.
  if (!search.in_use || search.generation != get_le32(block + kGenerationAt) ||
      index >= search.entries.size()) {
    return kDosNoMoreFiles;
  }
  write_entry(block, search.entries[index]);
  search.last_used = ++uses_;
  if (index + 1 == search.entries.size()) {
    // This destroys the entries, so it must follow write_entry, which copies from them.
    search = Search{};  // the search is over: free its slot at once
    write_state(block, kExhausted, 0, 0);
  } else {
    write_state(block, slot, search.generation, index + 1);
  }
  return kDosOk;
}

}  // namespace host::posix_files_detail
