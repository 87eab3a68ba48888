// A C++17 door's view of the library: the same header, C linkage, the
// control block's tables and hooks set from C++, and a local session that
// ends with the errorlevel the checks earned.
#include <kestrix/kestrix.h>

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

int failures = 0;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "header_cxx17: %s\n", what);
    ++failures;
  }
}

void on_config_line(const char*, const char*) {}

}  // namespace

int main() {
  check(std::string_view(kx_version()) == KX_VERSION_STRING, "kx_version() is the header's version");
  kx_control.force_local = 1;
  kx_control.log_disabled = 1;
  kx_control.critical_errorlevel = 3;
  kx_control.config_hook = on_config_line;
  kx_control.caller_charset = KX_CHARSET_CP437;
  check(kx_control.config_hook == &on_config_line, "hooks take C++ functions");

  char word[16];
  check(std::strcmp(kx_first_word("Jane Caller", word), "Jane") == 0, "kx_first_word");
  check(std::string_view(kx_after_first_word("Jane   Caller")) == "Caller", "kx_after_first_word");
  char name[] = "jANE o'caller-SMITH";
  kx_capitalise_name(name);
  check(std::string_view(name) == "Jane O'caller-Smith", "kx_capitalise_name");

  const char* stop = nullptr;
  const uint16_t colour = kx_parse_colour("bright yellow on red", &stop);
  check((colour & 0xFF) == 0x4E && stop != nullptr && *stop == '\0', "kx_parse_colour reads to the end");
  static_assert(sizeof kx_control.caller_name == 36, "fixed-size fields keep their size");

  // C linkage: the operations have the types C gives them.
  void (*write_text)(const char*) = kx_write_text;
  write_text("From C++\r\n");
  check(kx_carrier_present() == 0 && kx_control.last_error == KX_ERR_NEEDS_REMOTE,
        "a local session has no carrier to report");

  kx_close_session(failures == 0 ? 0 : 2, 0);
  return 4;  // kx_close_session ends the process
}
