#include "app/deny_list.h"

#include <string_view>

namespace tarnwell {

bool next_list_line(kx_file* list, char (&piece)[kListPieceSize], size_t* length) {
  if (!kx_file_read_line(list, piece, kListPieceSize, length)) return false;
  if (*length > 0 && piece[*length - 1] == '\n') piece[--*length] = '\0';
  return true;
}

bool list_holds(kx_file* list, const WantedField& wanted, void (*step)()) {
  const auto matches = [](const char* line, size_t length, void* context) {
    return static_cast<const WantedField*>(context)->matches(std::string_view(line, length));
  };
  void* context = const_cast<WantedField*>(&wanted);  // the visitor only reads it
  char piece[kListPieceSize];
  size_t length = 0;
  for (;;) {
    if (step) step();
    // Plain lines straight from the stream's buffer (a piece has room for
    // 256 bytes, the line feed included); the rest the slow way.
    if (kx_file_take_lines(list, kListPieceSize - 2, matches, context)) return true;
    if (!next_list_line(list, piece, &length)) return false;
    if (wanted.matches(std::string_view(piece, length))) return true;
  }
}

}  // namespace tarnwell
