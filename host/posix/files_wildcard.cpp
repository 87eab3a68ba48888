#include "host/posix/files_wildcard.h"

#include "host/posix/files_paths.h"

namespace host::posix_files_detail {
namespace {

constexpr size_t kNameLength = 8;
constexpr size_t kExtensionLength = 3;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Fills one part (name or extension) of a fixed form from a pattern part.
// Returns false when the part is longer than its field and `truncate` is
// off (an exact name that does not fit is no 8.3 name).
bool fill_part(std::string_view part, char* field, size_t width, bool truncate) {
  size_t at = 0;
  for (char c : part) {
    if (c == '*') {
      while (at < width) field[at++] = '?';
      return true;
    }
    if (at == width) return truncate;
    field[at++] = upper(c);
  }
  return true;
}

}  // namespace

bool fixed_form_of(std::string_view name, FixedName* fixed) {
  fixed->fill(' ');
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > kNameLength || extension.size() > kExtensionLength) return false;
  if (dot != std::string_view::npos && extension.empty()) return false;
  if (name.find_first_of(".*?", dot == std::string_view::npos ? 0 : dot + 1) !=
      std::string_view::npos) {
    return false;  // a second dot, or a wildcard character in a host name
  }
  if (base.find_first_of("*?") != std::string_view::npos) return false;
  for (size_t i = 0; i < base.size(); ++i) (*fixed)[i] = upper(base[i]);
  for (size_t i = 0; i < extension.size(); ++i) (*fixed)[kNameLength + i] = upper(extension[i]);
  return true;
}

DosPattern::DosPattern(std::string_view text) : text_(text) {
  wildcards_ = text.find_first_of("*?") != std::string_view::npos;
  fixed_.fill(' ');
  const size_t dot = text.find('.');
  const std::string_view base = text.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  if (extension.find('.') != std::string_view::npos || base.empty()) return;
  // DOS drops what does not fit in a wildcard pattern; an exact name that
  // does not fit is compared as a whole host name instead.
  fixed_valid_ = fill_part(base, fixed_.data(), kNameLength, wildcards_) &&
                 fill_part(extension, fixed_.data() + kNameLength, kExtensionLength, wildcards_);
}

bool DosPattern::matches(std::string_view host_name) const {
  FixedName name{};
  const bool is_83 = fixed_form_of(host_name, &name);
  if (wildcards_) {
    if (!is_83 || !fixed_valid_) return false;
  } else if (!is_83 || !fixed_valid_) {
    return equal_ignoring_case(host_name, text_);
  }
  for (size_t i = 0; i < name.size(); ++i) {
    if (fixed_[i] != '?' && fixed_[i] != name[i]) return false;
  }
  return true;
}

bool DosPattern::matches_any_name() const {
  if (!fixed_valid_) return false;
  for (size_t i = 0; i < kNameLength; ++i) {
    if (fixed_[i] != '?') return false;
  }
  return true;
}

}  // namespace host::posix_files_detail
