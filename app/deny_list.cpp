/*
 * Searches an open list for one caller value, ignoring ASCII letter case. list_holds alternates a
 * pass over lines in the stream's buffer with a single piece read through next_list_line, until
 * something matches or the file ends. Both routes advance the same stream and compare through a
 * form of entries_match, so the two forms must agree on what counts as equal.
 */
#include "app/deny_list.h"

#include <cstring>

namespace tarnwell {
namespace {

char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool next_list_line(kx_file* list, char (&piece)[kListPieceSize], size_t* length) {
  if (!kx_file_read_line(list, piece, kListPieceSize, length)) return false;
  if (*length > 0 && piece[*length - 1] == '\n') piece[--*length] = '\0';
  return true;
}

bool entries_match(std::string_view entry, const char* field, size_t field_length) {
  if (entry.size() != field_length) return false;
  for (size_t i = 0; i < field_length; ++i) {
    if (upper_ascii(entry[i]) != upper_ascii(field[i])) return false;
  }
  return true;
}

bool list_holds(kx_file* list, const char* field, void (*step)()) {
  struct Wanted {
    const char* field;
    size_t length;
  } wanted{field, std::strlen(field)};
  const auto matches = [](std::string_view line, void* context) {
    const Wanted& w = *static_cast<const Wanted*>(context);
    return entries_match(line, w.field, w.length);
  };
  char piece[kListPieceSize];
  size_t length = 0;
  for (;;) {
    if (step) step();
    // Plain lines straight from the stream's buffer (a piece has room for
    // 256 bytes, the line feed included); the rest the slow way.
    if (kx_file_take_lines(list, kListPieceSize - 2, matches, &wanted)) return true;
    if (!next_list_line(list, piece, &length)) return false;
    // The pointer form stops at the first NUL, so the length test keeps a piece with an embedded
    // NUL from matching a shorter field.
    if (length == wanted.length && entries_match(piece, field)) return true;
  }
}

bool entries_match(const char* entry, const char* field) {
  for (; *entry && *field; ++entry, ++field) {
    if (upper_ascii(*entry) != upper_ascii(*field)) return false;
  }
  return *entry == *field;
}

}  // namespace tarnwell
