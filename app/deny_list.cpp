#include "app/deny_list.h"

namespace tarnwell {
namespace {

char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool next_list_line(host::Stream& list, char (&piece)[kListPieceSize], size_t* length) {
  if (!list.read_line(piece, kListPieceSize, length)) return false;
  if (*length > 0 && piece[*length - 1] == '\n') piece[--*length] = '\0';
  return true;
}

bool entries_match(const char* entry, const char* field) {
  for (; *entry && *field; ++entry, ++field) {
    if (upper_ascii(*entry) != upper_ascii(*field)) return false;
  }
  return *entry == *field;
}

}  // namespace tarnwell
