// The 1 MB ANSI display file the display benchmarks show: real art (the
// matrix screen, the file-search help and the welcome logo, their SAUCE
// records left off) repeated to a megabyte.
#pragma once

#include <cstddef>
#include <string>

namespace bench_art {

// Writes the file once per process and returns its name; *size is 0 when
// the art is missing. *sent (when given) is how many bytes a door sends
// for it: the file with a carriage return before each bare line feed,
// which the door mends in ANSI files.
const std::string& megabyte_art_file(size_t* size, size_t* sent = nullptr);

// The same art repeated to `megabytes` MiB, once per process and size; with
// `clears` false its full clears (ESC [ 2 J, form feeds) are left out, so
// that nothing in it hides what came before. Empty when the art is
// missing.
const std::string& art_file(size_t megabytes, bool clears, size_t* size);

}  // namespace bench_art
