// Where the checker finds its files. A BBS starts the door in its node's
// drop-file directory, not where the sysop keeps Tarnwell's files, so a
// relative path that is not found in the current directory is looked for
// next to the configuration file as well; the current directory is still
// tried first.
//
// Offers: set_config_directory, open_beside_config, show_beside_config
#pragma once

#include <cstdint>

#include <kestrix/kestrix.h>

namespace tarnwell {

// The directory part of the configuration file's name (empty for a bare
// name): where relative paths are tried second.
void set_config_directory(const char* config_file);

// Opens `path` as open_with_retry does; when a relative path is not found,
// tries it once more in the configuration file's directory. Returns the
// DOS error of the last try.
int open_beside_config(kx_file** file, const char* path, uint8_t mode, uint8_t share);

// kx_show_file(name), then the same name in the configuration file's
// directory; true when either showed a file.
bool show_beside_config(const char* name);

}  // namespace tarnwell
