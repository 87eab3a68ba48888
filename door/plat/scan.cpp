// Directory scans: the entries that match a pattern, one at a time, with
// their names, attributes, sizes and last-write times in calendar seconds.
//
// A scan runs one entry ahead: kx_scan_begin finds the first entry, and each
// kx_scan_next hands out the entry in the block and asks for the next, so
// `more` tells whether another entry waits. Each scan keeps its own find
// block, so scans never disturb each other.
#include <new>

#include "door/plat/plat.h"
#include "door/util/kx_assert.h"
#include "door/util/util.h"
#include "host/files.h"

namespace {

using Layout = host::FindBlockLayout;

uint16_t get_le16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

uint32_t get_le32(const uint8_t* at) {
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

}  // namespace

int kx_scan_begin(const char* pszPath, uint16_t attributes, dir_info** phDir) {
  KX_ASSERT("plat", pszPath != nullptr);
  KX_ASSERT("plat", phDir != nullptr);
  dir_info* scan = new (std::nothrow) dir_info;
  if (!scan) return KX_SCAN_NO_MEMORY;
  scan->more = 0;
  if (kx_find_first(pszPath, scan->find_block, attributes) != 0) {
    delete scan;
    return KX_SCAN_NO_MATCH;
  }
  *phDir = scan;
  return KX_SCAN_OK;
}

int kx_scan_next(dir_info* pDirInfo, dir_entry* pDirEntry) {
  KX_ASSERT("plat", pDirInfo != nullptr);
  KX_ASSERT("plat", pDirEntry != nullptr);
  if (pDirInfo->more != 0) return KX_SCAN_NO_MORE;
  const uint8_t* block = pDirInfo->find_block;
  // The block's name field is NUL-terminated by the service; copying through
  // a terminated buffer keeps a damaged block from running past the field.
  char name[Layout::kNameSize + 1] = {};
  for (size_t i = 0; i < Layout::kNameSize; ++i) name[i] = static_cast<char>(block[Layout::kName + i]);
  kx_copy_text(pDirEntry->name, name, sizeof pDirEntry->name);
  pDirEntry->attributes = block[Layout::kAttribute];
  pDirEntry->size = get_le32(block + Layout::kSize);
  pDirEntry->modified = kx_dos_time_to_calendar(get_le16(block + Layout::kDate), get_le16(block + Layout::kTime));
  pDirInfo->more = static_cast<uint16_t>(kx_find_next(pDirInfo->find_block) != 0);
  return KX_SCAN_OK;
}

void kx_scan_end(dir_info* pDirInfo) {
  KX_ASSERT("plat", pDirInfo != nullptr);
  delete pDirInfo;
}
