// How a deny-list entry is compared with one of the caller's fields. The
// user file's fields are the BBS's own, so they are compared as they are;
// drop files write the same caller in each BBS's own way (02/29/12 or
// 02-29-12, (900) 555-0199 or 900-555-0199), so their fields are compared
// by what they mean:
//
//   kExact  whole-string equality, letters a-z equal A-Z, every other byte
//           (blanks included) as it is
//   kName   letters of either case; blanks (spaces, tabs) at either end do
//           not count and a run of them inside counts as one
//   kPhone  the digits alone, in order; an entry or a field without digits
//           matches nothing
//   kDate   month, day and year as numbers, in the BBSes' order MM/DD/YY
//           (or year first when the first number has four digits), with
//           any of / - . or blanks between them; leading zeros do not count.
//           Two four-digit years must be equal; when either year has two
//           digits the years compare by their last two digits, since a
//           two-digit year cannot say its century (02/29/12 is both
//           02/29/1912 and 02/29/2012). Text that is not such a date is
//           compared as a name.
//
// Offers: EntryRule, WantedField, entries_match (the exact rule)
#pragma once

#include <cstddef>

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwell {

enum class EntryRule : uint8_t { kExact, kName, kPhone, kDate };

// The exact rule: whole-string equality in which a-z equal A-Z and every
// other byte must be equal as it is.
bool entries_match(const char* entry, const char* field);
// The same for an entry given as a view; it can only match a field of its
// own length.
bool entries_match(std::string_view entry, const char* field, size_t field_length);

// One field, made ready once to be compared with every entry of a list.
class WantedField {
 public:
  WantedField(EntryRule rule, std::string_view field);

  bool matches(std::string_view entry) const;

  // A calendar date read from text, years kept with the digits they were
  // written with; false when the text is not one.
  struct Date {
    int month = 0, day = 0, year = 0;
    int year_digits = 0;  // 2 or 4
  };
  static bool read_date(std::string_view text, Date* date);

 private:
  EntryRule rule_;
  std::string field_;      // kExact as given; kName and kPhone in their compared form
  Date date_{};            // kDate, when the field is a date
  bool field_is_date_ = false;
};

}  // namespace tarnwell
