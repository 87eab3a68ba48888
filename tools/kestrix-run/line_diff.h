// Line diff: what a door changed in a drop file, line by line.
//
// The longest common run of lines decides which lines stayed; the others
// are reported as removed (from the file as written) or added (in the file
// as the door left it), each with its line number, in file order. A drop
// file is a few dozen lines; files of more than kMostLines lines are not
// compared line by line.
//
// Offers: LineChange, split_lines, diff_lines
#pragma once

#include <string>
#include <vector>

namespace kestrix_run {

constexpr size_t kMostLines = 5000;

struct LineChange {
  bool added;  // else removed
  size_t line;  // 1-based, in the file it comes from
  std::string text;
};

// The lines of a text, without their CR LF or LF ends.
std::vector<std::string> split_lines(const std::string& text);
std::vector<LineChange> diff_lines(const std::vector<std::string>& before, const std::vector<std::string>& after);

}  // namespace kestrix_run
