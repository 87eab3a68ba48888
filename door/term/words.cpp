// Small string operations of the readers: the first word of a text, the
// text after it, and names put into proper case.
//
// Drop files and the configuration give names in whatever case the BBS or
// the sysop typed them; kx_capitalise_name gives them the one form the
// screens and the log show. Only ASCII letters change case: the bytes above
// 127 are code page 437 letters whose case pairs the C locale does not know.
//
// Offers: kx_first_word, kx_after_first_word, kx_capitalise_name.
#include <cstring>
#include <string_view>

#include "door/base/upward.h"
#include "door/term/output.h"
#include "door/util/kx_assert.h"

namespace {

constexpr char kBlank = ' ';
// After one of these a new part of the name begins.
constexpr std::string_view kNameSeparators = ",\t -.";

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

char* kx_first_word(const char* source, char* destination) {
  kestrix::ensure_session();
  KX_ASSERT("term", source != nullptr && destination != nullptr);
  size_t length = 0;
  while (source[length] != '\0' && source[length] != kBlank) ++length;
  std::memmove(destination, source, length);
  destination[length] = '\0';
  return destination;
}

const char* kx_after_first_word(const char* text) {
  kestrix::ensure_session();
  KX_ASSERT("term", text != nullptr);
  while (*text != '\0' && *text != kBlank) ++text;
  while (*text == kBlank) ++text;
  return text;
}

// Pure text work: the drop-file and configuration readers call it while
// the session is still being started, so it starts none itself.
void kx_capitalise_name(char* text) {
  KX_ASSERT("term", text != nullptr);
  size_t length = std::strlen(text);
  if (length == 0) return;
  for (size_t i = 0; i < length; ++i) text[i] = ascii_lower(text[i]);
  text[0] = ascii_upper(text[0]);
  if (text[length - 1] == '\n') text[--length] = '\0';
  for (size_t i = 1; i < length; ++i) {
    if (kNameSeparators.find(text[i - 1]) != std::string_view::npos) text[i] = ascii_upper(text[i]);
  }
}
