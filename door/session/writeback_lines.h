// The text drop-file write-back's line tables: what each line of DOOR.SYS
// (both forms), SFDOORS.DAT and CHAIN.TXT is written from, in file order.
//
// Offers: LineOut (one line's writer), lines_for_kind, write_lines.
#pragma once

#include <cstdint>
#include <span>

#include "host/stream.h"

namespace kestrix::writeback {

// Writes one line (with its line feed); false when the file refused it.
using LineOut = bool (*)(host::Stream& file);

// The lines of the text file that dropfile_kind `kind` writes back; empty
// for kinds that write no text file.
std::span<const LineOut> lines_for_kind(uint8_t kind);

// Writes the lines in order; false if any was refused.
bool write_lines(host::Stream& file, std::span<const LineOut> lines);

}  // namespace kestrix::writeback
