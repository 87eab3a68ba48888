// DOS file-name patterns: '*' and '?' over 8.3 names.
//
// DOS matches in the fixed form of a directory entry: eight name characters
// and three extension characters, blank-padded. A pattern is turned into
// that form: '?' matches any character there (a blank too, so "A?.TXT"
// finds A.TXT), '*' fills the rest of its part with '?', pattern characters
// past the eighth (third) of a part are dropped, as DOS drops them. So
// "*.*" matches every 8.3 name, "*" only names without an extension, and
// "DOOR." the name DOOR. Letters compare without regard to ASCII case.
//
// A host name that DOS could not hold (more than 8 + 3 characters, an empty
// name part, more than one dot, a dot with no extension after it) never
// matches a pattern with wildcards, since DOS would not see such a file. A
// pattern without wildcards names one file: it matches an 8.3 name equal in
// the fixed form, and any other host name equal to it as a whole, without
// regard to case; this lets a door test for a host path with a long last
// name ("/home/bbs/doors/tarnwell") as it tests for any other.
#pragma once

#include <array>
#include <string_view>

namespace host::posix_files_detail {

// The blank-padded, upper-case 8 + 3 form; nothing when `name` is no 8.3 name.
using FixedName = std::array<char, 11>;
bool fixed_form_of(std::string_view name, FixedName* fixed);

class DosPattern {
 public:
  explicit DosPattern(std::string_view text);

  bool matches(std::string_view host_name) const;
  bool has_wildcards() const { return wildcards_; }
  // True when every character of the name part is '?' ("*.*", "*", "????????.???"),
  // the patterns under which DOS lists "." and "..".
  bool matches_any_name() const;

 private:
  std::string_view text_;
  bool wildcards_ = false;
  bool fixed_valid_ = false;  // the pattern has a fixed form
  FixedName fixed_{};
};

}  // namespace host::posix_files_detail
