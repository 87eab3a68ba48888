// Replacement leftovers: the new files of write-backs that never finished.
//
// A whole-file replacement writes its new file beside the old one under
// "." + the file's name + "." + six letters or digits (mkostemp's form) and
// renames it into place. A door killed outright in between (SIGKILL, a
// crash, the power) cannot remove it, so the next replacement of the same
// file does: it removes exactly such names, beside that file only, regular
// files only (never a link, a directory or anything else), and only those
// no writer still holds. A writer holds a lock on its new file from the
// moment it is made until it has been renamed or removed
// (hold_replacement()), so a second door replacing the same file at the
// same moment loses nothing.
//
// Offers: is_replacement_name(), pure; remove_abandoned_replacements();
// hold_replacement().
#pragma once

#include <string>
#include <string_view>

namespace host::posix_files_detail {

// Whether `entry` is a replacement's name for the file called `file_name`.
bool is_replacement_name(std::string_view entry, std::string_view file_name);

// Removes the abandoned replacements of the file at `target` (a real path,
// links followed). Returns how many went.
int remove_abandoned_replacements(const std::string& target);

// Locks the new file open on `fd` for as long as the returned descriptor
// stays open; -1 when it cannot (the replacement goes on unheld).
int hold_replacement(int fd);

}  // namespace host::posix_files_detail
