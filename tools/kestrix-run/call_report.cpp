/*
 * Turns the end of a door's run into an exit code and a readable report. The report says how the
 * door ended, then why the caller hung up, what became of the files, and what the door wrote to
 * standard error. Files are judged from two maps of name to bytes, before and after the call, so
 * nothing here reads the disk.
 */
#include "tools/kestrix-run/call_report.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "tools/kestrix-run/line_diff.h"

namespace kestrix_run {
namespace {

// Control bytes become caret notation, so door output cannot move the cursor or change colours:
// 0x1B + 0x40 is 0x5B, giving "^[". Tabs and bytes from 0x80 up pass unchanged; the unsigned type
// keeps the latter above 0x20.
std::string shown(const std::string& text) {
  std::string safe;
  for (unsigned char c : text) {
    if (c == '\t' || (c >= 0x20 && c != 0x7F)) safe += static_cast<char>(c);
    else {
      safe += '^';
      safe += static_cast<char>(c == 0x7F ? '?' : c + '@');
    }
  }
  return safe;
}

bool binary(const std::string& bytes) { return bytes.find('\0') != std::string::npos; }

// Appends nothing when the name is in neither map, as for a drop file that was never written.
void file_changes(const std::string& name, const ReportInput& input, std::string* text) {
  const auto before = input.before.find(name);
  const auto after = input.after.find(name);
  const bool was = before != input.before.end(), is = after != input.after.end();
  if (was && !is) {
    *text += name + ": removed by the door\n";
  } else if (!was && is) {
    *text += name + ": new, " + std::to_string(after->second.size()) + " bytes\n";
  } else if (was && is && before->second == after->second) {
    *text += name + ": unchanged\n";
  } else if (was && is) {
    const std::vector<std::string> old_lines = split_lines(before->second), new_lines = split_lines(after->second);
    if (binary(before->second) || binary(after->second) || old_lines.size() > kMostLines ||
        new_lines.size() > kMostLines) {
      *text += name + ": changed, " + std::to_string(before->second.size()) + " bytes before, " +
               std::to_string(after->second.size()) + " after\n";
      return;
    }
    const std::vector<LineChange> changes = diff_lines(old_lines, new_lines);
    *text += name + ": changed by the door";
    // The bytes are known to differ here, so an empty line diff leaves only the line ends.
    if (changes.empty()) *text += " (only its line ends)";
    *text += "\n";
    for (const LineChange& change : changes)
      *text += "  " + std::to_string(change.line) + (change.added ? " + " : " - ") + shown(change.text) + "\n";
  }
}

}  // namespace

// A signal maps to 128 plus its number, as shells do: signal 9 gives 137.
int exit_code_of(const CallEnd& end) {
  if (WIFEXITED(end.status)) return WEXITSTATUS(end.status);
  if (WIFSIGNALED(end.status)) return 128 + WTERMSIG(end.status);
  return 125;
}

std::string report_text(const ReportInput& input) {
  const CallEnd& end = *input.end;
  std::string text = "\nkestrix-run: ";
  if (WIFEXITED(end.status)) {
    text += "the door ended with errorlevel " + std::to_string(WEXITSTATUS(end.status));
  } else if (WIFSIGNALED(end.status)) {
    text += "the door was ended by signal " + std::to_string(WTERMSIG(end.status)) + " (" +
            strsignal(WTERMSIG(end.status)) + ")";
  }
  text += "\n";
  if (!end.hung_up_by.empty()) {
    text += "The caller hung up: " + end.hung_up_by + ".";
    if (end.signalled) text += " The door outlived the hang-up and was signalled to end.";
    text += "\n";
  }
  text += "In the node directory " + input.node_dir + (input.node_dir_removed ? " (now removed):\n" : ":\n");
  std::set<std::string> done;
  for (const std::string& name : input.dropfile_names) {
    // Drop files come first, in the order given; the set keeps a repeated name, or one found in
    // both maps, from being reported twice.
    if (!done.insert(name).second) continue;
    file_changes(name, input, &text);
  }
  for (const FileContents* files : {&input.before, &input.after})
    for (const auto& [name, bytes] : *files)
      if (done.insert(name).second) file_changes(name, input, &text);
  if (!end.notes.empty()) {
    text += "The door's standard error:\n";
    for (const std::string& line : split_lines(end.notes)) text += "  | " + shown(line) + "\n";
    if (end.notes_cut) text += "  (cut short after " + std::to_string(kNotesKept) + " bytes)\n";
  }
  return text;
}

}  // namespace kestrix_run
