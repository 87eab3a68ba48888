// The BBS user file: fixed records of 315 bytes, one per user. The checker
// reads three length-prefixed fields of the caller's record: the user name,
// the phone number and the birth date.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnwell {

constexpr size_t kUserRecordSize = 315;

// The record buffer; after convert_user_record the three fields are
// NUL-terminated strings in place.
struct UserRecord {
  uint8_t bytes[kUserRecordSize];
  const char* name() const { return reinterpret_cast<const char*>(bytes + kNameOffset); }
  const char* phone() const { return reinterpret_cast<const char*>(bytes + kPhoneOffset); }
  const char* birth_date() const { return reinterpret_cast<const char*>(bytes + kBirthDateOffset); }

  static constexpr size_t kNameOffset = 0;        // room: length byte and 91 characters
  static constexpr size_t kPhoneOffset = 92;      // room: length byte and 12 characters
  static constexpr size_t kBirthDateOffset = 105; // room: length byte and 209 characters
};

// Turns the three length-prefixed fields into NUL-terminated strings in
// place (name, birth date, phone, in that order). A length byte larger than
// its field's room is cut to the room, so a damaged record can never run a
// field into the next one or past the record.
void convert_user_record(UserRecord& record);

}  // namespace tarnwell
