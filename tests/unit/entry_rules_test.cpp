// The rules by which a list entry meets a drop file's field: the same date
// whatever its separators and year form, the same phone by its digits, the
// same name whatever its case and blanks; the user file's exact rule beside
// them for contrast.
#include <string>

#include <gtest/gtest.h>

#include "app/entry_rules.h"

namespace {

using tarnwell::EntryRule;
using tarnwell::WantedField;

TEST(EntryRules, EachRuleMatchesWhatMeansTheSame) {
  static const struct {
    EntryRule rule;
    const char* field;  // as the drop file gives it
    const char* entry;  // as the list says it
    bool match;
  } cases[] = {
      // Dates: DOOR.SYS writes MM/DD/YY.
      {EntryRule::kDate, "02/29/12", "02/29/12", true},
      {EntryRule::kDate, "02/29/12", "02-29-12", true},
      {EntryRule::kDate, "02/29/12", "02/29/2012", true},
      {EntryRule::kDate, "02/29/12", "02.29.12", true},
      {EntryRule::kDate, "02/29/12", "2/29/12", true},       // leading zeros do not count
      {EntryRule::kDate, "02/29/12", " 02 / 29 / 12 ", true},
      {EntryRule::kDate, "02/29/12", "2012-02-29", true},    // year first, said by four digits
      {EntryRule::kDate, "02/29/12", "02/29/1912", true},    // a two-digit year has no century
      {EntryRule::kDate, "02/29/2012", "02/29/1912", false},  // two four-digit years do
      {EntryRule::kDate, "02/29/2012", "02/29/2012", true},
      {EntryRule::kDate, "02/29/12", "02/29/13", false},
      {EntryRule::kDate, "02/29/12", "03/29/12", false},
      {EntryRule::kDate, "02/29/12", "29/02/12", false},     // never day first: 29 is no month
      {EntryRule::kDate, "03/04/75", "04/03/75", false},
      {EntryRule::kDate, "02/29/12", "02/29/012", false},    // three-digit years are no years
      {EntryRule::kDate, "02/29/12", "02/29", false},
      {EntryRule::kDate, "02/29/12", "02/29/12/01", false},
      {EntryRule::kDate, "02/29/12", "", false},
      {EntryRule::kDate, "02/29/12", "02/29/12x", false},
      {EntryRule::kDate, "unknown", "UNKNOWN", true},         // no date: compared as a name
      {EntryRule::kDate, "unknown", "02/29/12", false},
      {EntryRule::kDate, "13/01/12", "13-01-12", false},      // no month 13: compared as text
      {EntryRule::kDate, "13/01/12", "13/01/12", true},
      // Phones: the digits alone.
      {EntryRule::kPhone, "900-555-0199", "900-555-0199", true},
      {EntryRule::kPhone, "900-555-0199", "(900) 555-0199", true},
      {EntryRule::kPhone, "900-555-0199", "9005550199", true},
      {EntryRule::kPhone, "900-555-0199", "900.555.0199 ", true},
      {EntryRule::kPhone, "900-555-0199", "900-555-019", false},
      {EntryRule::kPhone, "900-555-0199", "1-900-555-0199", false},
      {EntryRule::kPhone, "900-555-0199", "", false},
      {EntryRule::kPhone, "Alice Smith", "", false},          // no digits: nothing matches
      {EntryRule::kPhone, "Alice Smith", "Alice Smith", false},
      // Names: case and runs of blanks do not count.
      {EntryRule::kName, "Spam King", "SPAM KING", true},
      {EntryRule::kName, "Spam King", "spam  king", true},
      {EntryRule::kName, "Spam King", " Spam King\t", true},
      {EntryRule::kName, "Spam  King", "Spam King", true},
      {EntryRule::kName, "Spam King", "SpamKing", false},
      {EntryRule::kName, "Spam King", "Spam King Jr", false},
      {EntryRule::kName, "Spam King", "", false},
      {EntryRule::kName, "\x8e" "ke", "\x84" "ke", false},    // no folding beyond a-z
      // The user file's rule: blanks count.
      {EntryRule::kExact, "Spam King", "SPAM KING", true},
      {EntryRule::kExact, "Spam King", "Spam King ", false},
      {EntryRule::kExact, "02/29/12", "02-29-12", false},
      {EntryRule::kExact, "", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WantedField(c.rule, c.field).matches(c.entry), c.match)
        << "rule " << static_cast<int>(c.rule) << ": \"" << c.entry << "\" vs \"" << c.field << '"';
  }
}

TEST(EntryRules, ADateIsReadAsMonthDayYearOrYearFirst) {
  static const struct {
    const char* text;
    bool is_date;
    int month, day, year, year_digits;
  } cases[] = {
      {"03/04/75", true, 3, 4, 75, 2},
      {"3-4-1975", true, 3, 4, 1975, 4},
      {"1975-03-04", true, 3, 4, 1975, 4},
      {"00/04/75", false, 0, 0, 0, 0},
      {"03/32/75", false, 0, 0, 0, 0},
      {"03/04/7", false, 0, 0, 0, 0},
      {"003/04/75", false, 0, 0, 0, 0},
      {"99999999999999/1/1", false, 0, 0, 0, 0},  // never overflows
      {"03/04/75 12:00", false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    WantedField::Date date;
    ASSERT_EQ(WantedField::read_date(c.text, &date), c.is_date) << c.text;
    if (!c.is_date) continue;
    EXPECT_EQ(date.month, c.month) << c.text;
    EXPECT_EQ(date.day, c.day) << c.text;
    EXPECT_EQ(date.year, c.year) << c.text;
    EXPECT_EQ(date.year_digits, c.year_digits) << c.text;
  }
}

}  // namespace
