// The caller's fields that the checker compares with its lists, and where
// they come from ("CALLERDATA"):
//   USERFILE (the default)  the caller's record in the BBS user file: the
//                           drop file's record number when it carries one,
//                           else the first record with one of the caller's
//                           names (letters in either case); when no record
//                           has one, only the names are checked.
//   DROPFILE                the drop file's own fields: the caller's name
//                           and alias, home and data phone, birth date. A
//                           field the drop file does not carry (empty, or a
//                           phone without digits) is not checked, so it
//                           never meets a blank list line; the fields are
//                           compared by what they mean (entry_rules.h).
// In the user file an empty field is still compared (a blank line in a list
// denies a caller whose record has no phone number), as it always was.
//
// The caller's names: the drop file's name as written, then the one name a
// DORINFO file doubled (some BBSes write a caller's single name as both
// first and last name, "Opsy Opsy"), then the alias.
//
// Offers: CallerFields, fields_from_user_file, fields_from_drop_file
#pragma once

#include <vector>

#include <kestrix/kestrix.h>

#include "app/entry_rules.h"
#include "app/user_record.h"

namespace tarnwell {

struct CallerFields {
  const char* shown_name = "";            // the name in "Checking %s's Status"
  std::vector<const char*> names;         // each compared with the name list
  std::vector<const char*> phones;        // ... with the phone-number list
  std::vector<const char*> birth_dates;   // ... with the birth-date list
  EntryRule name_rule = EntryRule::kExact;
  EntryRule phone_rule = EntryRule::kExact;
  EntryRule date_rule = EntryRule::kExact;
};

// From the open user file; `record` receives the caller's record, whose
// strings the fields point into. Logs which record was taken when it was
// found by name, or that none was.
CallerFields fields_from_user_file(kx_file* users, UserRecord& record);

// From the control block, as the drop file filled it.
CallerFields fields_from_drop_file();

}  // namespace tarnwell
