/*
 * Compares two texts line by line through a longest-common-subsequence table. split_lines prepares
 * each side, and diff_lines walks the table from the front to list removed and added lines.
 */
#include "tools/kestrix-run/line_diff.h"

#include <algorithm>

namespace kestrix_run {

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // Without the carriage return, a change of line ends alone shows no difference.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

std::vector<LineChange> diff_lines(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  const size_t n = before.size(), m = after.size();
  // common[i][j]: the longest common run of before[i..] and after[j..].
  std::vector<std::vector<unsigned>> common(n + 1, std::vector<unsigned>(m + 1, 0));
  // Filled from the end, since a cell needs its right and lower neighbours; the extra row and
  // column stay 0.
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      common[i][j] = before[i] == after[j] ? common[i + 1][j + 1] + 1
                                           : std::max(common[i + 1][j], common[i][j + 1]);
  std::vector<LineChange> changes;
  size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && before[i] == after[j]) {
      ++i;
      ++j;
    } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
      // On a tie the removal comes first: a, b against a, c gives removed 2 b, then added 2 c.
      changes.push_back({false, i + 1, before[i]});
      ++i;
    } else {
      changes.push_back({true, j + 1, after[j]});
      ++j;
    }
  }
  return changes;
}

}  // namespace kestrix_run
