// The one-liners wall as the caller meets it: the wall's art, its last
// lines, and a menu to read it again, add a line or leave.
//
// Offers: WallSettings, run_wall
#pragma once

#include <string>

namespace oneliners {

struct WallSettings {
  std::string wall_path;  // the file all nodes share
  std::string art_dir;    // where the display files are, ending in '/'
  size_t lines_shown = 10;
};

// Runs until the caller leaves (or the session ends under it).
void run_wall(const WallSettings& settings);

}  // namespace oneliners
