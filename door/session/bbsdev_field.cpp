/*
 * Decodes a field one code point at a time and reports a single fault by fixed precedence: length,
 * encoding, control characters or line ends, then blanks at an end.
 */
#include "door/session/bbsdev_field.h"

#include <cstdint>

namespace kestrix {
namespace {

constexpr char32_t kNotUtf8 = 0xFFFFFFFF;

// The code point at `at`, which moves past it; kNotUtf8 for bytes that are
// no well-formed UTF-8.
char32_t next_code_point(std::string_view text, size_t* at) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = byte(*at);
  struct Form {
    uint8_t mask, value;
    int continuations;
    char32_t lowest;
  };
  static constexpr Form kForms[] = {
      {0x80, 0x00, 0, 0x0},
      {0xE0, 0xC0, 1, 0x80},
      {0xF0, 0xE0, 2, 0x800},
      {0xF8, 0xF0, 3, 0x10000},
  };
  for (const Form& form : kForms) {
    if ((lead & form.mask) != form.value) continue;
    // E2 82 alone leaves 2 bytes where 3 are needed, so it is refused before any read past the
    // end.
    if (text.size() - *at <= static_cast<size_t>(form.continuations)) return kNotUtf8;
    char32_t value = lead & static_cast<uint8_t>(~form.mask);
    for (int i = 1; i <= form.continuations; ++i) {
      const uint8_t next = byte(*at + i);
      if ((next & 0xC0) != 0x80) return kNotUtf8;
      // For C3 A9 the lead leaves 3, and 3 << 6 | 0x29 gives 0xE9.
      value = (value << 6) | (next & 0x3F);
    }
    *at += 1 + form.continuations;
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    // C1 81 decodes to 0x41, below its form's 0x80, so it is overlong.
    if (value < form.lowest || surrogate || value > 0x10FFFF) return kNotUtf8;
    return value;
  }
  return kNotUtf8;
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }
bool ends_a_line(char32_t c) { return c == 0x2028 || c == 0x2029; }

}  // namespace

const char* bbsdev_field_fault(std::string_view field) {
  if (field.size() > kMostBbsdevFieldBytes) return "is longer than 254 bytes";
  bool control = false;
  for (size_t at = 0; at < field.size();) {
    const char32_t c = next_code_point(field, &at);
    if (c == kNotUtf8) return "is not UTF-8";
    // Only noted here, because bad UTF-8 further on takes precedence over a control character.
    control = control || is_control(c) || ends_a_line(c);
  }
  if (control) return "holds a control character or a line end";
  // An empty field is usable, and front() and back() need at least one byte.
  if (!field.empty() && (field.front() == ' ' || field.back() == ' ')) return "has blanks at an end";
  return nullptr;
}

}  // namespace kestrix
