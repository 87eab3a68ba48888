// The caller checker's reading of outside bytes: a user record of any
// content (lengths that lie included) and a deny list of any bytes, read
// piece by piece and compared with the record's fields by every rule.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "app/deny_list.h"
#include "app/user_record.h"
#include "door/plat/file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarnwell::UserRecord record{};
  const size_t record_bytes = size < tarnwell::kUserRecordSize ? size : tarnwell::kUserRecordSize;
  std::memcpy(record.bytes, data, record_bytes);
  tarnwell::convert_user_record(record);

  static const std::string path = "/tmp/kestrix-fuzz-list-" + std::to_string(getpid());
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return 0;
  std::fwrite(data + record_bytes, 1, size - record_bytes, out);
  std::fclose(out);

  // Each handle closes when the input is done, whichever way it returns.
  struct File {
    kx_file* handle = nullptr;
    ~File() { kx_file_close(handle); }
  };
  File list;
  if (kx_file_open(path.c_str(), KX_FILE_TEXT, KX_SHARE_COMPAT, &list.handle) != 0) return 0;
  char piece[tarnwell::kListPieceSize];
  size_t length = 0;
  int matches = 0;
  // The drop file's rules read the same bytes by what they mean; an entry
  // equal to the field is the same name, phone and date by them too.
  const char* fields[] = {record.name(), record.phone(), record.birth_date()};
  while (tarnwell::next_list_line(list.handle, piece, &length)) {
    if (length >= sizeof piece || piece[length] != '\0') __builtin_trap();
    for (const char* field : fields) {
      const bool exact = tarnwell::entries_match(piece, field);
      matches += exact;
      for (const auto rule : {tarnwell::EntryRule::kName, tarnwell::EntryRule::kPhone, tarnwell::EntryRule::kDate}) {
        const bool loose = tarnwell::WantedField(rule, field).matches(piece);
        const bool has_digit = std::strpbrk(field, "0123456789") != nullptr;
        if (exact && !loose && (rule != tarnwell::EntryRule::kPhone || has_digit)) __builtin_trap();
      }
    }
  }
  // The checker's own way through the list: whole buffered lines where it
  // can, pieces otherwise; both must agree on whether the name is there.
  File again, pieces;
  if (kx_file_open(path.c_str(), KX_FILE_TEXT, KX_SHARE_COMPAT, &again.handle) != 0) return 0;
  if (kx_file_open(path.c_str(), KX_FILE_TEXT, KX_SHARE_COMPAT, &pieces.handle) != 0) return 0;
  bool by_pieces = false;
  const size_t name_length = std::strlen(record.name());
  while (!by_pieces && tarnwell::next_list_line(pieces.handle, piece, &length)) {
    by_pieces = length == name_length && tarnwell::entries_match(piece, record.name());
  }
  const tarnwell::WantedField name(tarnwell::EntryRule::kExact, record.name());
  if (tarnwell::list_holds(again.handle, name) != by_pieces) __builtin_trap();
  return matches < 0;
}
