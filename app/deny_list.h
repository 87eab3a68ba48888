// Deny lists: plain text files of entries, one a line, each compared whole
// with a field of the caller's (by the field's rule, entry_rules.h).
#pragma once

#include <cstddef>

#include <kestrix/kestrix.h>

#include "app/entry_rules.h"

namespace tarnwell {

// Room for one piece of a list line: at most 256 characters and a NUL.
constexpr int kListPieceSize = 257;

// The next piece of the list (a line of at most 256 characters, or the
// next 256 of a longer one) with one trailing line feed removed, and its
// length; false at the end of the file.
bool next_list_line(kx_file* list, char (&piece)[kListPieceSize], size_t* length);

// Reads the list to its end, one piece at a time, and returns true at the
// first piece that matches `wanted` (the pieces of next_list_line; whole
// lines straight from the stream's buffer where they can be). `step`, when
// given, runs before each buffer of lines.
bool list_holds(kx_file* list, const WantedField& wanted, void (*step)() = nullptr);

}  // namespace tarnwell
