// Names of character sets and profiles, as the configuration file, the
// command line and drop files write them.
#include <cstring>

#include "door/session/caller_terminal.h"
#include "kestrix/control.h"

namespace kestrix {
namespace {

struct named_value {
  const char* name;
  uint8_t value;
};

// IANA names and the spellings BBS packages use.
constexpr named_value kCharsetNames[] = {
    {"CP437", KX_CHARSET_CP437},  {"IBM437", KX_CHARSET_CP437}, {"437", KX_CHARSET_CP437},
    {"IBMPC", KX_CHARSET_CP437},  {"UTF-8", KX_CHARSET_UTF8},   {"UTF8", KX_CHARSET_UTF8},
    {"DETECT", KX_CHARSET_DETECT}, {"AUTO", KX_CHARSET_AUTO},
};

constexpr named_value kProfileNames[] = {
    {"PC", KX_PROFILE_PC}, {"MODERN", KX_PROFILE_MODERN}, {"AUTO", KX_PROFILE_AUTO}};

constexpr uint8_t kUnknown = 0xFF;

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool same_name(const char* upper, const char* name) {
  for (; *upper != '\0'; ++upper, ++name)
    if (ascii_upper(*name) != *upper) return false;
  return *name == '\0';
}

template <size_t N>
uint8_t look_up(const named_value (&table)[N], const char* name) {
  if (name == nullptr) return kUnknown;
  for (const named_value& entry : table)
    if (same_name(entry.name, name)) return entry.value;
  return kUnknown;
}

}  // namespace
}  // namespace kestrix

uint8_t kx_charset_named(const char* name) { return kestrix::look_up(kestrix::kCharsetNames, name); }

uint8_t kx_profile_named(const char* name) { return kestrix::look_up(kestrix::kProfileNames, name); }
