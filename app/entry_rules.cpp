// How a deny-list entry is compared with a caller's field (see entry_rules.h).
#include "app/entry_rules.h"

namespace tarnwell {
namespace {

char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_date_separator(char c) { return is_blank(c) || c == '/' || c == '-' || c == '.'; }

// The compared form of a name: upper case, no blanks at the ends, one blank
// for each run inside. Written through `put` so that an entry is compared
// as it is read, without a copy.
template <typename Put>
bool each_name_char(std::string_view text, Put put) {
  bool blank_pending = false, started = false;
  for (const char c : text) {
    if (is_blank(c)) {
      blank_pending = started;
      continue;
    }
    if (blank_pending && !put(' ')) return false;
    if (!put(upper_ascii(c))) return false;
    blank_pending = false;
    started = true;
  }
  return true;
}

// `entry` in its compared form equals `wanted`, which is in that form.
bool same_name(std::string_view entry, const std::string& wanted) {
  size_t at = 0;
  const bool fits = each_name_char(entry, [&](char c) { return at < wanted.size() && wanted[at++] == c; });
  return fits && at == wanted.size();
}

bool same_digits(std::string_view entry, const std::string& wanted) {
  size_t at = 0;
  for (const char c : entry) {
    if (!is_digit(c)) continue;
    if (at == wanted.size() || wanted[at++] != c) return false;
  }
  return at == wanted.size() && !wanted.empty();
}

bool same_date(const WantedField::Date& a, const WantedField::Date& b) {
  if (a.month != b.month || a.day != b.day) return false;
  if (a.year_digits == 4 && b.year_digits == 4) return a.year == b.year;
  return a.year % 100 == b.year % 100;
}

}  // namespace

bool entries_match(std::string_view entry, const char* field, size_t field_length) {
  if (entry.size() != field_length) return false;
  for (size_t i = 0; i < field_length; ++i) {
    if (upper_ascii(entry[i]) != upper_ascii(field[i])) return false;
  }
  return true;
}

bool entries_match(const char* entry, const char* field) {
  for (; *entry && *field; ++entry, ++field) {
    if (upper_ascii(*entry) != upper_ascii(*field)) return false;
  }
  return *entry == *field;
}

bool WantedField::read_date(std::string_view text, Date* date) {
  int numbers[3] = {}, digits[3] = {};
  int count = 0;
  size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  while (i < text.size()) {
    if (count == 3 || !is_digit(text[i])) return false;
    for (; i < text.size() && is_digit(text[i]); ++i) {
      if (++digits[count] > 4) return false;
      numbers[count] = numbers[count] * 10 + (text[i] - '0');
    }
    ++count;
    while (i < text.size() && is_date_separator(text[i])) ++i;
  }
  if (count != 3) return false;
  // Year first only when it says so with four digits.
  const bool year_first = digits[0] == 4;
  const int year = year_first ? 0 : 2, month = year_first ? 1 : 0, day = year_first ? 2 : 1;
  if (digits[month] > 2 || digits[day] > 2 || (digits[year] != 2 && digits[year] != 4)) return false;
  if (numbers[month] < 1 || numbers[month] > 12 || numbers[day] < 1 || numbers[day] > 31) return false;
  *date = {numbers[month], numbers[day], numbers[year], digits[year]};
  return true;
}

WantedField::WantedField(EntryRule rule, std::string_view field) : rule_(rule) {
  switch (rule) {
    case EntryRule::kExact:
      field_ = field;
      break;
    case EntryRule::kDate:
      field_is_date_ = read_date(field, &date_);
      [[fallthrough]];  // kept as a name too, for text that is no date
    case EntryRule::kName:
      each_name_char(field, [this](char c) {
        field_ += c;
        return true;
      });
      break;
    case EntryRule::kPhone:
      for (const char c : field)
        if (is_digit(c)) field_ += c;
      break;
  }
}

bool WantedField::matches(std::string_view entry) const {
  switch (rule_) {
    case EntryRule::kExact:
      return entries_match(entry, field_.data(), field_.size());
    case EntryRule::kName:
      return same_name(entry, field_);
    case EntryRule::kPhone:
      return same_digits(entry, field_);
    case EntryRule::kDate:
      if (!field_is_date_) return same_name(entry, field_);
      Date date;
      return read_date(entry, &date) && same_date(date, date_);
  }
  return false;
}

}  // namespace tarnwell
