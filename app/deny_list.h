// Deny lists: plain text files of entries, one a line, compared whole with a
// field of the caller's record.
#pragma once

#include <cstddef>

#include "host/stream.h"

namespace tarnwell {

// Room for one piece of a list line: at most 256 characters and a NUL.
constexpr int kListPieceSize = 257;

// The next piece of the list (a line of at most 256 characters, or the
// next 256 of a longer one) with one trailing line feed removed, and its
// length; false at the end of the file.
bool next_list_line(host::Stream& list, char (&piece)[kListPieceSize], size_t* length);

// Whole-string equality in which a-z equal A-Z and every other byte must be
// equal as it is.
bool entries_match(const char* entry, const char* field);

}  // namespace tarnwell
