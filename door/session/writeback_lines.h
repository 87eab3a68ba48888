// The text drop-file write-back's line tables: what each line of DOOR.SYS
// (both forms), SFDOORS.DAT and CHAIN.TXT is written from, in file order.
// The table of drop-file formats (dropfile_formats.h) names which form
// writes which.
//
// Offers: LineOut (one line's writer), the line tables, lines_for_kind,
// write_lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "host/stream.h"

namespace kestrix::writeback {

// Writes one line (with its line feed); false when the file refused it.
using LineOut = bool (*)(host::Stream& file);

// DOOR.SYS's COM-port form writes the first kDoorSysShortCount lines
// when it was read with 31 to 51, all 52 when it had them.
inline constexpr size_t kDoorSysLineCount = 52;
inline constexpr size_t kDoorSysShortCount = 31;
extern const LineOut kDoorSysLines[kDoorSysLineCount];
extern const LineOut kDoorSysFiveLines[5];
extern const LineOut kSfdoorsLines[33];
extern const LineOut kChainLines[30];

// The lines of the text file that dropfile_kind `kind` writes back; empty
// for kinds that write no text file.
std::span<const LineOut> lines_for_kind(uint8_t kind);

// Writes the lines in order; false if any was refused.
bool write_lines(host::Stream& file, std::span<const LineOut> lines);

}  // namespace kestrix::writeback
