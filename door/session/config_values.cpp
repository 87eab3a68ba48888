// Value readers of configuration lines and custom drop-file lines.
//
// Sysops write values loosely ("3F8", "  9:30", "Yes please"), so each reader
// is forgiving in one fixed way and never fails: what it cannot read gives 0
// or false. Numbers are accumulated in unsigned arithmetic, so a run of
// digits too long for the width wraps instead of overflowing; callers keep
// the 8, 16 or 32 bits their field has.
//
// The newer keys that must not quietly mean something else ("LogNodeNumber
// off", an exit code of 300) read their values strictly instead, and a
// value they cannot use is said to the sysop.
//
// Offers: config_number, config_hex, config_flag, config_times,
// config_strict_number, config_on_off, config_value_problem.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "door/session/config.h"
#include "host/notes.h"

namespace kestrix {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// 0-15 for a hexadecimal digit, -1 for anything else.
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Characters after a number in a time that belong to it ("9:30", "9.30").
bool is_time_separator(char c) { return c == ':' || c == '.' || c == ',' || c == ';'; }

// Characters that make a flag true: 1, True, Yes and the sysops' "Go".
constexpr char kTrueFlagLetters[] = "1TtYyGg";

}  // namespace

// Everything before the first digit is skipped, a minus sign too, so "-5"
// reads as 5: no configuration value is negative.
uint32_t config_number(const char* text) {
  while (*text != '\0' && !is_digit(*text)) ++text;
  uint32_t number = 0;
  for (; is_digit(*text); ++text) number = number * 10u + static_cast<uint32_t>(*text - '0');
  return number;
}

// The value must begin with a decimal digit: leading letters are skipped as
// noise, so "0x3F8" reads as 0 followed by noise and "3F8" as 0x3F8.
uint16_t config_hex(const char* text) {
  while (*text != '\0' && !is_digit(*text)) ++text;
  uint16_t number = 0;
  for (int digit; (digit = hex_value(*text)) >= 0; ++text)
    number = static_cast<uint16_t>(number * 16u + static_cast<unsigned>(digit));
  return number;
}

bool config_flag(const char* text) {
  while (is_blank(*text)) ++text;
  return *text != '\0' && std::strchr(kTrueFlagLetters, *text) != nullptr;
}

// Only blanks before the first number are skipped; anything else that is
// not a digit ends the time, which is why a hyphen between two times leaves
// the second one unread.
int config_times(const char** cursor, uint16_t numbers[3]) {
  numbers[0] = numbers[1] = numbers[2] = 0;
  const char* at = *cursor;
  while (is_blank(*at)) ++at;
  int count = 0;
  while (count < 3 && is_digit(*at)) {
    uint16_t number = 0;
    for (; is_digit(*at); ++at) number = static_cast<uint16_t>(number * 10u + static_cast<unsigned>(*at - '0'));
    numbers[count++] = number;
    if (is_time_separator(*at)) ++at;
  }
  *cursor = at;
  return count;
}

bool config_strict_number(const char* text, uint32_t most, uint32_t* number) {
  while (is_blank(*text)) ++text;
  if (!is_digit(*text)) return false;
  uint64_t value = 0;
  for (; is_digit(*text); ++text) {
    value = value * 10u + static_cast<unsigned>(*text - '0');
    if (value > most) return false;
  }
  while (is_blank(*text)) ++text;
  if (*text != '\0') return false;
  *number = static_cast<uint32_t>(value);
  return true;
}

bool config_on_off(const char* text, bool* on) {
  static const struct {
    const char* word;
    bool on;
  } kWords[] = {{"", true},     {"1", true},   {"ON", true},  {"YES", true},  {"TRUE", true},
                {"0", false},   {"OFF", false}, {"NO", false}, {"FALSE", false}};
  std::string word(text);
  while (!word.empty() && is_blank(word.back())) word.pop_back();
  const size_t start = word.find_first_not_of(" \t");
  word = start == std::string::npos ? std::string() : word.substr(start);
  for (char& c : word) c = ascii_upper(c);
  for (const auto& known : kWords) {
    if (word == known.word) {
      *on = known.on;
      return true;
    }
  }
  return false;
}

void config_value_problem(const char* keyword, const char* value, const char* instead) {
  char text[400];
  std::snprintf(text, sizeof text, "configuration: %s %.120s cannot be used; %s", keyword, value, instead);
  host::problem(text);
}

}  // namespace kestrix
