// The page dump: with KESTRIX_SCREEN_DUMP set to a file name, the door
// writes the local screen to that file when the process exits, whether or
// not a terminal shows it. Tests and sysops running a door headless use it
// to see what the console showed.
//
// Format: 25 lines of the page's text in UTF-8 (code page 437 glyphs,
// trailing blanks kept, 80 columns each), a line "--", then 25 lines of 80
// attribute bytes in two hex digits each.
#pragma once

#include <string>

namespace host {

std::string page_dump(const unsigned char* page);
// Registers the dump on the exit list once, if KESTRIX_SCREEN_DUMP is set.
void arm_page_dump();

}  // namespace host
