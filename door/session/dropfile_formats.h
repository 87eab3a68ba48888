// The drop-file formats the door reads, in one table that the search, the
// drop-file step and the write-back all go by.
//
// A row is one file name the search looks for in a directory; the search
// looks at the rows by rank, and a later one replaces the choice only when
// it is more than 10 seconds newer. A row's forms are the kinds its reader
// may give (DOOR.SYS tells its three by their number of lines, EXITINFO.BBS
// its four by length), each with what is written back and whether the file
// carries the caller's record number. A new format is one more row.
//
// Offers: DropFormat, DropForm, CarriesRecord, drop_formats, form_of_kind.
#pragma once

#include <cstdint>
#include <span>

#include "door/session/writeback_lines.h"
#include "host/stream.h"

namespace kestrix {

enum class CarriesRecord : uint8_t {
  kNo,
  kYes,
  kWhenGiven,  // the reader notes it when the file holds one
};

struct DropForm {
  uint8_t kind;                                 // dropfile_kind
  std::span<const writeback::LineOut> write_back;  // empty: no text written back
  CarriesRecord record;
};

// The search rank of a format read only when named.
inline constexpr int kNotSearched = -1;

struct DropFormat {
  const char* name;  // null: the node's own DORINFO name (node_dorinfo_name)
  // Reads the opened file; null for EXITINFO.BBS, whose record is read
  // with the DORINFO1.DEF beside it.
  bool (*read)(host::Stream& file);
  std::span<const DropForm> forms;  // the first is the kind set before reading
  int search_rank;                  // 0 is looked at first in a directory; or kNotSearched
};

// Every row; the searched ones in order of rank.
std::span<const DropFormat> drop_formats();

// The form of a dropfile_kind, or null for a kind no row gives (none, a
// custom file).
const DropForm* form_of_kind(uint8_t kind);

}  // namespace kestrix
