// The caller's fields that the checker compares with its lists, and where
// they come from ("CALLERDATA"):
//   USERFILE (the default)  the caller's record in the BBS user file: the
//                           drop file's record number when it carries one,
//                           else the first record with the caller's name
//                           (letters in either case); when no record has
//                           it, only the name is checked.
//   DROPFILE                the drop file's own fields: the caller's name
//                           and alias, home and data phone, birth date. A
//                           field the drop file does not carry is not
//                           checked, so an empty field never meets a blank
//                           list line.
// In the user file an empty field is still compared (a blank line in a list
// denies a caller whose record has no phone number), as it always was.
//
// Offers: CallerFields, fields_from_user_file, fields_from_drop_file
#pragma once

#include <vector>

#include "app/user_record.h"
#include "door/plat/file.h"

namespace tarnwell {

struct CallerFields {
  const char* shown_name = "";            // the name in "Checking %s's Status"
  std::vector<const char*> names;         // each compared with the name list
  std::vector<const char*> phones;        // ... with the phone-number list
  std::vector<const char*> birth_dates;   // ... with the birth-date list
};

// From the open user file; `record` receives the caller's record, whose
// strings the fields point into. Logs which record was taken when it was
// found by name, or that none was.
CallerFields fields_from_user_file(kx_file* users, UserRecord& record);

// From the control block, as the drop file filled it.
CallerFields fields_from_drop_file();

}  // namespace tarnwell
