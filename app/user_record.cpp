#include "app/user_record.h"

#include <cstring>

namespace tarnwell {
namespace {

struct FieldRoom {
  size_t offset;
  size_t characters;  // the most a field may hold
};

// The order the conversion runs in.
constexpr FieldRoom kFields[] = {
    {UserRecord::kNameOffset, 91},
    {UserRecord::kBirthDateOffset, kUserRecordSize - UserRecord::kBirthDateOffset - 1},
    {UserRecord::kPhoneOffset, 12},
};

void convert_field(uint8_t* field, size_t room) {
  size_t length = field[0];
  if (length > room) length = room;
  std::memmove(field, field + 1, length);
  field[length] = '\0';
}

}  // namespace

void convert_user_record(UserRecord& record) {
  for (const FieldRoom& field : kFields) convert_field(record.bytes + field.offset, field.characters);
}

}  // namespace tarnwell
