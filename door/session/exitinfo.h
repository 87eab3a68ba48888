// EXITINFO.BBS: the binary caller record some BBS packages hand over beside
// DORINFO1.DEF, in four sizes. Read at start (success shows in
// dropfile_kind) and written back at session end, with every byte the door
// does not interpret carried through unchanged.
#pragma once

#include <cstddef>

#include "host/stream.h"

namespace kestrix {
// Reads found_drop_dir's EXITINFO.BBS; dropfile_kind becomes 1, 2, 8 or 11
// by its size, and stays as it was (100) when nothing could be read.
void load_exitinfo_bbs();
// Writes the record back over the file by dropfile_kind and releases the
// record buffers; a file that cannot be opened for update is left alone.
void save_exitinfo_bbs();

// The base record: reads `size` bytes (at most 644) into the kept buffer
// and fills the base fields; false on a short read or no memory.
bool load_exitinfo_base(host::Stream& file, size_t size);
// Puts the base fields and the time limit back into the kept buffer and
// writes its first `size` bytes at the file's position; true if all were
// written. The buffer is released.
bool store_exitinfo_base(host::Stream& file, size_t size);
}  // namespace kestrix
