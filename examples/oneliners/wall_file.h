// The wall: one text file that every node reads and adds to at once.
//
// Each line is "Name: text" and a line feed. Adding takes the file's write
// lock and appends the whole line in one write, so a line is never torn
// and none is lost, however many nodes add at the same moment; reading
// takes the read lock, so it never sees a line half written. A lock that
// stays taken (a node stopped in a debugger) is waited for a few seconds at
// most, with the door's own waits, so the caller's line is still watched.
//
// Offers: WallResult, read_wall, add_to_wall
#pragma once

#include <string>
#include <vector>

namespace oneliners {

enum class WallResult { kDone, kBusy, kFailed };

// The last `count` lines, oldest first, each made safe to show: control
// characters become blanks and a line is cut at `width` characters. Only
// the file's last 64 KiB are read, so a wall that has grown for years
// costs no more than a new one. A wall that does not exist yet is empty.
WallResult read_wall(const std::string& path, size_t count, size_t width, std::vector<std::string>* lines);

// Appends "name: text". A wall whose last line was left unfinished (a full
// disk) is given its line end first, so the new line stands alone.
WallResult add_to_wall(const std::string& path, const std::string& name, const std::string& text);

}  // namespace oneliners
