// Deny lists: plain text files of entries, one a line, compared whole with a
// field of the caller's record.
#pragma once

#include <cstddef>
#include <string_view>

#include "door/plat/file.h"

namespace tarnwell {

// Room for one piece of a list line: at most 256 characters and a NUL.
constexpr int kListPieceSize = 257;

// The next piece of the list (a line of at most 256 characters, or the
// next 256 of a longer one) with one trailing line feed removed, and its
// length; false at the end of the file.
bool next_list_line(kx_file* list, char (&piece)[kListPieceSize], size_t* length);

// Whole-string equality in which a-z equal A-Z and every other byte must be
// equal as it is.
bool entries_match(const char* entry, const char* field);
// The same for an entry given as a view; it can only match a field of its
// own length.
bool entries_match(std::string_view entry, const char* field, size_t field_length);

// Reads the list to its end, one piece at a time, and returns true at the
// first piece that matches `field` (the pieces of next_list_line; whole
// lines straight from the stream's buffer where they can be). `step`, when
// given, runs before each buffer of lines.
bool list_holds(kx_file* list, const char* field, void (*step)() = nullptr);

}  // namespace tarnwell
